// The real NODEUP1 program in a temporary game directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "lib/gamedata/records.h"
#include "node/collect/node_world_testutil.h"
#include "tests/testutil.h"

namespace kavro::nodeup1 {
namespace {

using testing::I16Bytes;
using testing::I32Bytes;
using testing::PutEntity;
using testing::RecordBuilder;

// Runs the built program as a child process, so that the hand-over can really replace it with a
// next stage. The fixture's own world holds no changes; a test that needs them writes them before
// Run().
class Nodeup1BinaryTest : public ::testing::Test {
 protected:
  Nodeup1BinaryTest() {
    testing::MakeDirectory(dir_ / "KAVRO.TMP");
    Script("comspec.sh",
           "printf '%s %s\\n' \"$1\" \"$2\" >> \"" + (dir_ / "commands.log") + "\"\n"
           "if [ \"$2\" = 'Copy ID \\KAVRO.TMP' ]; then cp ID \"$KAVRO_ROOT/KAVRO.TMP/ID\"; fi\n");
    // This next stage writes its own path and its working directory, one per line, to nodeup2.ran,
    // so the file's presence proves that it ran.
    Script("NODEUP2.OVR", "printf '%s\\n' \"$0\" \"$(pwd)\" > nodeup2.ran\n");
    // Thirty-one lines give the 31 items; item 10 is the transfer directory that ends the packing
    // command.
    testing::WriteFileBytes(dir_ / "KAVRO.NFO", "B07\r\nNO\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nC:\\XFER\\\r\n"
                            "11\r\n12\r\n13\r\n14\r\n15\r\n16\r\n17\r\n18\r\n19\r\n20\r\n21\r\n22\r\n"
                            "23\r\n24\r\n25\r\n26\r\n27\r\n28\r\n29\r\n30\r\n31\r\n");
    testing::WriteConfig(dir_.path(), {.sectors = 4, .users = 2, .ships = 2, .ports = 2, .planets = 2});
    testing::WriteEmptyGameFiles(dir_.path());
  }

  void Script(const std::string& name, const std::string& body) {
    testing::WriteFileBytes(dir_ / name, "#!/bin/sh\n" + body);
    chmod((dir_ / name).c_str(), 0755);
  }

  testing::RunResult Run() {
    return testing::RunBinary("NODEUP1", {}, dir_.path(),
                              {{"COMSPEC", dir_ / "comspec.sh"}, {"KAVRO_ROOT", dir_.path()}});
  }
  std::string Read(const std::string& name) { return testing::ReadFileBytes(dir_ / name); }

  testing::TempDir dir_;
};

TEST_F(Nodeup1BinaryTest, RunLeavesTheChangeFilesAndHandsOver) {
  const std::string& d = dir_.path();
  // Sector 3 changed: its record carries the live values.
  RecordBuilder sector(ChangeKind::kSector);
  sector.Pascal(42, "Rim").I16(96, 2).Byte(98, 200).I32(99, 120).I16(103, 5).Byte(105, 7).Byte(106, 8).I16(113, 6).Byte(115, 1);
  PutEntity(d, ChangeKind::kSector, true, 3, sector.bytes());
  PutEntity(d, ChangeKind::kSector, false, 3, RecordBuilder(ChangeKind::kSector).I32(99, 100).bytes());
  // Corporation 9 renamed, +108 from 40 to 55.
  RecordBuilder corp(ChangeKind::kCorp), corp_base(ChangeKind::kCorp);
  corp.Pascal(0, "Acme").I16(108, 55);
  corp_base.Pascal(0, "Acne").I16(108, 40);
  PutEntity(d, ChangeKind::kCorp, true, 9, corp.bytes());
  PutEntity(d, ChangeKind::kCorp, false, 9, corp_base.bytes());
  // Port 2, in use at the baseline, lies in sector 3; one count went 5 -> 3.
  RecordBuilder port(ChangeKind::kPort), port_base(ChangeKind::kPort);
  port.Pascal(0, "Dock").I16(89, 3).Byte(105, 1);
  port_base.Pascal(0, "Dock").I16(89, 5).Byte(105, 1);
  PutEntity(d, ChangeKind::kPort, true, 2, port.bytes());
  PutEntity(d, ChangeKind::kPort, false, 2, port_base.bytes());
  // User 2 and ship 1, new since the baseline.
  PutEntity(d, ChangeKind::kUser, true, 2, RecordBuilder(ChangeKind::kUser).Pascal(0, "Ann").Byte(1405, 1).bytes());
  PutEntity(d, ChangeKind::kShip, true, 1, RecordBuilder(ChangeKind::kShip).Pascal(0, "Kite").Byte(88, 1).bytes());
  // The stub interpreter only logs the DEL commands, so this file stays, and the test looks at the
  // command and not at its effect.
  testing::WriteFileBytes(d + "/KAVRO.ASD", "x");

  const testing::RunResult result = Run();
  EXPECT_EQ(result.exit_code, 0) << result.output;
  // The spelling is the program's own screen text and has to match as it is.
  EXPECT_NE(result.output.find("Updateing Sector Records."), std::string::npos);

  // Sector fields go out as live values, so 120 is expected and not the rise of 20 over the
  // baseline. The single bytes 200, 7 and 8 are widened to 16 bits.
  std::string sector_change = I16Bytes(3) + sector.bytes().substr(42, 42) + I16Bytes(2) + I16Bytes(200) +
                              I32Bytes(120) + I16Bytes(5) + I16Bytes(7) + I16Bytes(8) + I16Bytes(6) + "\x03";
  EXPECT_EQ(Read("ZMSECT.WHT"), sector_change);

  // The first 102 bytes come from the live record, but the number at 108 goes out as a difference:
  // 55 - 40 = 15.
  std::string corp_change = I16Bytes(9) + corp.bytes().substr(0, 102) + I16Bytes(15);
  EXPECT_EQ(Read("ZMCORP.WHT"), corp_change);

  const std::string port_change = Read("ZMPORT.WHT");
  ASSERT_EQ(port_change.size(), kPortChangeLength);
  // The count goes out as a difference, 3 - 5 = -2. The later 3 is the sector, whose record holds
  // this port's number, 2, at offset 96. The ten zero bytes need a counted string, since a literal
  // would end at its first zero.
  std::string expected_port = I16Bytes(2) + port.bytes().substr(0, 84) + "\x0A" + I16Bytes(-2) +
                              std::string(10, '\0') + "\x14\x02" + I16Bytes(3) + I16Bytes(0) + I16Bytes(0);
  EXPECT_EQ(port_change, expected_port);

  EXPECT_EQ(Read("ZMUSER.WHT").size(), kUserChangeLength);
  EXPECT_EQ(testing::ReadI16(Read("ZMUSER.WHT"), 0), 2);
  EXPECT_EQ(Read("ZMSHIP.WHT").size(), kShipChangeLength);
  // The ship's change starts with 0 although this is ship 1, where the user's change starts with
  // the user's number, 2.
  EXPECT_EQ(testing::ReadI16(Read("ZMSHIP.WHT"), 0), 0);
  EXPECT_EQ(Read("ZMPLAN.WHT"), "");
  EXPECT_TRUE(testing::FileExists(dir_ / "Skarvani.WHT"));
  EXPECT_TRUE(testing::FileExists(dir_ / "ALIENS.WHT"));

  // The order is user, corporation, planet, port, sector, ship; only the planets are unchanged.
  EXPECT_EQ(Read("Rlength.DAT"), " 1 \r\n 1 \r\n 0 \r\n 1 \r\n 1 \r\n 1 \r\n");
  EXPECT_EQ(Read("ID"), "B07\r\n");
  EXPECT_EQ(Read("KAVRO.TMP/ID"), "B07\r\n");
  EXPECT_EQ(Read("commands.log"),
            "/C if exist KAVRO.ASD DEL KAVRO.ASD\n"
            "/C if exist KAVRO.ARV DEL KAVRO.ARV\n"
            "/C Copy ID \\KAVRO.TMP\n"
            "/C COMPRESS NO C:\\XFER\\\n");
  // The next stage ran in the game directory.
  const std::string ran = Read("nodeup2.ran");
  EXPECT_NE(ran.find("NODEUP2.OVR"), std::string::npos) << ran;
  EXPECT_NE(ran.find(dir_.path()), std::string::npos) << ran;
  // The failure rules of steps 102 and 103 create these files, and the run still goes on to the
  // hand-over.
  EXPECT_EQ(Read("Skarvani.dat"), std::string(4180, '\0'));
  EXPECT_EQ(Read("aliens.dat"), std::string(4180, '\0'));
}

// The hand-over is the last act of step 104, so its failure leaves complete results: six zero
// counts and the copied ID. The code shows only in the output, while the exit code stays 0.
TEST_F(Nodeup1BinaryTest, MissingNextStageShowsCode53AtStep104) {
  std::remove((dir_ / "NODEUP2.OVR").c_str());
  const testing::RunResult result = Run();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("unexpected Error:  53 at line:  104 "), std::string::npos) << result.output;
  EXPECT_EQ(Read("Rlength.DAT"), " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
  EXPECT_EQ(Read("KAVRO.TMP/ID"), "B07\r\n");
  EXPECT_FALSE(testing::FileExists(dir_ / "nodeup2.ran"));
}

}  // namespace
}  // namespace kavro::nodeup1
