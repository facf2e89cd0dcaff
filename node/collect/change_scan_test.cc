#include "node/collect/change_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "node/collect/change_writer.h"
#include "node/collect/node_stage1.h"
#include "node/collect/node_world_testutil.h"
#include "platform/screen.h"
#include "tests/testutil.h"

namespace kavro::nodeup1 {
namespace {

using testing::PutEntity;
using testing::ReadI16;
using testing::RecordBuilder;
using testing::WorldCounts;

class ChangeScanTest : public testing::GameDirTest {
 protected:
  // The scan keeps its buffers, batch and port index in statics that outlive a fixture, so the
  // stage is reset both before and after each test.
  ChangeScanTest() { ResetNodeStage1(); }
  bool ExistsAnyCase(std::string_view name) { return testing::FileExists(testing::PathAnyCase(dir_.path(), name)); }
  std::string ReadAnyCase(std::string_view name) { return testing::ReadFileBytes(testing::PathAnyCase(dir_.path(), name)); }
  ~ChangeScanTest() override { ResetNodeStage1(); }

  void World(const WorldCounts& counts) { testing::WriteConfig(dir_.path(), counts); }
  // The boolean passed to PutEntity picks the file: true for the live game file, false for the
  // baseline.
  void Live(ChangeKind kind, int n, const RecordBuilder& r) { PutEntity(dir_.path(), kind, true, n, r.bytes()); }
  void Baseline(ChangeKind kind, int n, const RecordBuilder& r) {
    PutEntity(dir_.path(), kind, false, n, r.bytes());
  }
  // A live record of the kind that differs from an all-zero baseline.
  void Changed(ChangeKind kind, int n) { Live(kind, n, RecordBuilder(kind).Byte(kind == ChangeKind::kSector ? 50 : 10, n)); }

  // The configuration comes first because the pass bounds are taken from its counts. The files are
  // emptied before the scan because records are placed by their running number, and a longer old
  // file would keep its tail.
  void Scan() {
    ReadGameConfig();
    CloseAllFiles();
    ClearChangeFiles();
    ScanForChanges();
  }

  // Collects the int16 RecordNumber at the start of each packed record. A file that is not a whole
  // number of records fails the check, and the loop then stops before the partial one.
  std::vector<int> Numbers(ChangeKind kind) {
    const std::string bytes = Read(KindInfo(kind).change_file);
    const size_t length = KindInfo(kind).change_record_length;
    EXPECT_EQ(bytes.size() % length, 0u);
    std::vector<int> numbers;
    for (size_t at = 0; at + length <= bytes.size(); at += length) numbers.push_back(ReadI16(bytes, at));
    return numbers;
  }
};

TEST_F(ChangeScanTest, NothingChangedLeavesEightEmptyChangeFiles) {
  World({.sectors = 3, .users = 3, .ships = 3, .ports = 3, .planets = 3});
  // Equal non-zero records show that the scan compares with the baseline and does not merely look
  // for non-zero bytes.
  for (ChangeKind kind : {ChangeKind::kUser, ChangeKind::kSector}) {
    Live(kind, 2, RecordBuilder(kind).Byte(60, 9));
    Baseline(kind, 2, RecordBuilder(kind).Byte(60, 9));
  }
  Write("ZMPORT.WHT", std::string(3 * kPortChangeLength, 'o'));  // an earlier run's records
  Scan();
  for (std::string_view name : kClearedChangeFiles) {
    EXPECT_TRUE(Exists(name)) << name;
    EXPECT_EQ(Read(name).size(), 0u) << name;
  }
  const ChangeCounts& c = Counts();
  EXPECT_EQ(c.user + c.ship + c.sector + c.port + c.planet + c.corp, 0);
}

TEST_F(ChangeScanTest, ChangedEntitiesAreWrittenInOrderAndCounted) {
  World({.users = 12});
  for (int n : {4, 9, 12}) Changed(ChangeKind::kUser, n);
  Scan();
  // Three user records of 120 bytes make 360.
  EXPECT_EQ(Read("ZMUSER.WHT").size(), 360u);
  EXPECT_EQ(Numbers(ChangeKind::kUser), (std::vector<int>{4, 9, 12}));
  EXPECT_EQ(Counts().user, 3);
  // Index 29 is screen column 30, where progress starts. The number of the last changed user stays
  // on the row after the pass.
  EXPECT_EQ(Screen::Get().RowText(2).substr(29), "Updateing User: 12");
}

// Each case sets a single byte to 1 against an all-zero baseline, so the outcome depends on that
// byte's field alone. Several offsets aim at a field's last byte: 1370 ends the float64 at +1363,
// where a 1 gives a tiny but non-zero number, and 171 ends the 31 bytes at +141.
TEST_F(ChangeScanTest, OnlyComparedFieldsDecide) {
  struct Case {
    const char* what;
    ChangeKind kind;
    size_t offset;
    bool written;
  };
  const Case cases[] = {
      {"user second name", ChangeKind::kUser, 50, false},
      {"user byte nobody reads", ChangeKind::kUser, 200, false},
      {"user float64 +1363", ChangeKind::kUser, 1370, true},
      {"user name byte behind the length", ChangeKind::kUser, 41, true},
      {"ship +77", ChangeKind::kShip, 80, false},
      {"ship +98", ChangeKind::kShip, 98, false},
      {"ship +99", ChangeKind::kShip, 99, false},
      {"ship +100", ChangeKind::kShip, 100, false},
      {"ship +129", ChangeKind::kShip, 129, false},
      {"ship +97", ChangeKind::kShip, 97, true},
      {"sector +115", ChangeKind::kSector, 115, true},
      {"sector byte nobody reads", ChangeKind::kSector, 10, false},
      {"port +85", ChangeKind::kPort, 85, false},
      {"port +87", ChangeKind::kPort, 88, false},
      {"port +104", ChangeKind::kPort, 104, true},
      {"planet +141 text", ChangeKind::kPlanet, 171, true},
      {"corp +102", ChangeKind::kCorp, 102, false},
      {"corp +107", ChangeKind::kCorp, 107, false},
      {"corp +108", ChangeKind::kCorp, 108, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetNodeStage1();
    World({.sectors = 1, .users = 1, .ships = 1, .ports = 1, .planets = 1});
    Live(c.kind, 1, RecordBuilder(c.kind).Byte(c.offset, 1));
    Baseline(c.kind, 1, RecordBuilder(c.kind));
    Scan();
    EXPECT_EQ(Numbers(c.kind).size(), c.written ? 1u : 0u);
    // Emptying the live file keeps this case's record out of the next one; the baseline is all
    // zeros and can stay.
    testing::WriteFileBytes(testing::PathAnyCase(dir_.path(), testing::WorldFile(c.kind, true)), "");
  }
}

// Only +115 differs, 9 against 8, which is enough to send the sector, yet the record carries the
// constant 3. The unchanged force count arrives as 120 and not as a difference of 0, because
// sectors send live values.
TEST_F(ChangeScanTest, SectorMarkerCountsButSendsThree) {
  World({.sectors = 1});
  Live(ChangeKind::kSector, 1, RecordBuilder(ChangeKind::kSector).Byte(115, 9).I32(99, 120));
  Baseline(ChangeKind::kSector, 1, RecordBuilder(ChangeKind::kSector).Byte(115, 8).I32(99, 120));
  Scan();
  const std::string record = Read("ZMSECT.WHT");
  ASSERT_EQ(record.size(), kSectorChangeLength);
  EXPECT_EQ(record[60], 3);
  EXPECT_EQ(testing::ReadI32(record, 48), 120);
}

TEST_F(ChangeScanTest, PassBounds) {
  // Ports run to PortCount + 1, corporations always to 50, the other passes
  // to their counts.
  World({.sectors = 2, .users = 2, .ships = 2, .ports = 10, .planets = 2});
  // Entity 2 is the last one inside the bound and 3 the first one outside it.
  for (int n : {2, 3}) {
    Changed(ChangeKind::kUser, n);
    Changed(ChangeKind::kShip, n);
    Changed(ChangeKind::kSector, n);
    Changed(ChangeKind::kPlanet, n);
  }
  // With ten ports, 10 and 11 are visited and 12 is not.
  for (int n : {10, 11, 12}) Changed(ChangeKind::kPort, n);
  for (int n : {1, 50, 51}) Changed(ChangeKind::kCorp, n);
  Scan();
  EXPECT_EQ(Numbers(ChangeKind::kUser), (std::vector<int>{2}));
  EXPECT_EQ(Numbers(ChangeKind::kShip), (std::vector<int>{0}));  // free at the baseline
  EXPECT_EQ(Numbers(ChangeKind::kSector), (std::vector<int>{2}));
  // No baseline was placed, so the marker byte reads 0 and ports 10 and 11 both travel with number
  // 0.
  EXPECT_EQ(Numbers(ChangeKind::kPort), (std::vector<int>{0, 0}));
  EXPECT_EQ(Counts().port, 2);
  EXPECT_EQ(Numbers(ChangeKind::kPlanet), (std::vector<int>{0}));
  // Corporations 1 and 50 are counted and 51 is left out. The count is checked because both
  // records carry number 0.
  EXPECT_EQ(Counts().corp, 2);
}

// PortCount + 1 gives 32768 here, which the scan cuts back to 32767, so the last port is still
// written and nothing overflows.
TEST_F(ChangeScanTest, FullPortCountStopsAtTheLastInt16Port) {
  World({.ports = 32767});
  Changed(ChangeKind::kPort, 32767);
  Scan();
  EXPECT_EQ(Counts().port, 1);
  EXPECT_EQ(Read("ZMPORT.WHT").size(), kPortChangeLength);
}

TEST_F(ChangeScanTest, ZeroCountsVisitOnlyTheCorporations) {
  World({});
  Changed(ChangeKind::kUser, 1);
  Changed(ChangeKind::kCorp, 50);
  Scan();
  EXPECT_EQ(Counts().user, 0);
  EXPECT_EQ(Counts().corp, 1);
  // Port 1 (PortCount + 1) is still visited, so its files exist.
  EXPECT_TRUE(ExistsAnyCase("ZMPORT.RLL"));
  EXPECT_FALSE(ExistsAnyCase("ZMUSER.RLL"));  // an empty pass reads nothing
  // A pass without entities still draws its block and label, but no progress text.
  EXPECT_EQ(Screen::Get().RowText(2), "\xFE Updateing User Records.");
}

TEST_F(ChangeScanTest, MissingAndShortBaselines) {
  World({.users = 3, .ships = 3, .ports = 3, .planets = 3});
  for (int n : {1, 3}) {
    Changed(ChangeKind::kUser, n);
    Changed(ChangeKind::kShip, n);
    Changed(ChangeKind::kPort, n);
    Changed(ChangeKind::kPlanet, n);
  }
  // ZMPLAN.RLL holds planet 1 as it is live, and ends before planet 3.
  Baseline(ChangeKind::kPlanet, 1, RecordBuilder(ChangeKind::kPlanet).Byte(10, 1).Byte(123, 1));
  // This replaces the record placed in the loop, so planet 1 now equals its baseline, marker byte
  // included.
  Live(ChangeKind::kPlanet, 1, RecordBuilder(ChangeKind::kPlanet).Byte(10, 1).Byte(123, 1));
  Scan();
  // Users keep their number even without a baseline, while ships and ports become 0 because their
  // marker byte reads 0.
  EXPECT_EQ(Numbers(ChangeKind::kUser), (std::vector<int>{1, 3}));
  EXPECT_EQ(Numbers(ChangeKind::kShip), (std::vector<int>{0, 0}));
  EXPECT_EQ(Numbers(ChangeKind::kPort), (std::vector<int>{0, 0}));
  // The single record is planet 3. Its baseline lies past the end of the file and reads as zeros,
  // so it counts as new.
  EXPECT_EQ(Numbers(ChangeKind::kPlanet), (std::vector<int>{0}));
  for (ChangeKind kind : {ChangeKind::kUser, ChangeKind::kShip, ChangeKind::kPort}) {
    EXPECT_TRUE(ExistsAnyCase(testing::WorldFile(kind, false)));  // created empty by the reads
    // Reading past the end must not lengthen the baseline file.
    EXPECT_EQ(ReadAnyCase(testing::WorldFile(kind, false)).size(), 0u);
  }
}

TEST_F(ChangeScanTest, StatusScreen) {
  World({.sectors = 1, .ports = 1});
  Changed(ChangeKind::kCorp, 7);
  Scan();
  const Screen& screen = Screen::Get();
  EXPECT_EQ(screen.RowText(1), std::string(kScanTitle));
  const char* labels[] = {"User", "Ship", "Sector", "Port", "Planet", "Corp"};
  for (int row = 2; row <= 7; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(screen.At(row, 1).character, kBlockCharacter);
    EXPECT_EQ(screen.At(row, 1).attribute, kDoneBlockColour);
    // The running and done blocks are both red and differ in blinking, so the colour alone would
    // not prove that the pass was marked done.
    EXPECT_FALSE(screen.At(row, 1).blinking);
    EXPECT_EQ(screen.RowText(row).substr(1, 25).find(std::string(" Updateing ") + labels[row - 2]), 0u);
    EXPECT_EQ(screen.At(row, 2).attribute, kScanColour);
  }
  // Block and label fill columns 1 to 25, and four blanks lead to the progress text in column 30.
  EXPECT_EQ(screen.RowText(7), "\xFE Updateing Corp Records.    Updateing Corp: 7");
  EXPECT_EQ(screen.row(), kRowAfterScan);
  EXPECT_EQ(screen.column(), 1);
}

}  // namespace
}  // namespace kavro::nodeup1
