// The real HUBUP1 program in a temporary hub directory, with stand-ins for
// the command interpreter and for HUBUP2.OVR.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "hub/apply/hub_world_testutil.h"
#include "lib/gamedata/records.h"
#include "tests/testutil.h"

namespace kavro::hubup1 {
namespace {

using testing::Bytes;
using testing::GetEntity;
using testing::GetI16;
using testing::GetI32;
using testing::GetU8;
using testing::PutEntity;

constexpr const char* kFaketime = "/usr/bin/faketime";
constexpr const char* kMissingFiles =
    "All the Zelmora files are not in the same directory as the KAVRO files.";

// Builds KAVRO.NFO as 31 lines: the site, NO, then items 3 to 31. Item 10 is the directory that
// must turn up in the unpack command; the other items from 3 on hold their own number, so a value
// taken from the wrong line shows itself.
std::string Settings(const std::string& site) {
  std::string nfo = site + "\r\nNO\r\n";
  for (int item = 3; item <= 31; ++item) {
    nfo += item == 10 ? std::string("C:\\XFER\\") : std::to_string(item);
    nfo += "\r\n";
  }
  return nfo;
}

void Script(const std::string& path, const std::string& body) {
  testing::WriteFileBytes(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// A game directory with its settings, counts, files and stand-ins.
class World {
 public:
  // Sets up all that a plain run needs except the next stage's script, which the caller adds. A
  // test then changes just what it is about. The counts bound the free-slot lists, and the empty
  // game files read as having every slot free.
  explicit World(const std::string& site) {
    testing::WriteFileBytes(dir_ / "KAVRO.NFO", Settings(site));
    testing::WriteGameConfig(dir_.path(), {.sectors = 5, .users = 4, .ships = 4, .ports = 3, .planets = 3});
    testing::TouchGameFiles(dir_.path());
    for (const char* name : {"Skarvani.dat", "aliens.dat", "User.IO"}) Write(name, "");
    // Stands in for the command interpreter: it appends its first two arguments to commands.log
    // and unpacks nothing, so a test has to put change files in place itself.
    Script(dir_ / "comspec.sh", "printf '%s %s\\n' \"$1\" \"$2\" >> \"" + (dir_ / "commands.log") + "\"\n");
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  void Write(const std::string& name, const std::string& bytes) const {
    testing::WriteFileBytes(Path(name), bytes);
  }
  std::string Read(const std::string& name) const { return testing::ReadFileBytes(Path(name)); }
  bool Exists(const std::string& name) const { return testing::FileExists(Path(name)); }
  void Remove(const std::string& name) const { std::remove(Path(name).c_str()); }
  // An empty date means the real clock. With a date, faketime is the program started and gets the
  // real one as an argument, hence the full path from BinDir.
  testing::RunResult Run(const std::string& program, const std::string& date = "") const {
    const std::map<std::string, std::string> env = {{"COMSPEC", Path("comspec.sh")},
                                                    {"KAVRO_ROOT", dir_.path()}};
    if (date.empty()) return testing::RunBinary(program, {}, dir_.path(), env);
    return testing::RunBinary(kFaketime, {date, testing::BinDir() + "/" + program}, dir_.path(), env);
  }

 private:
  testing::TempDir dir_;
};

class Hubup1BinaryTest : public ::testing::Test {
 protected:
  Hubup1BinaryTest() : hub_("B00") {
    Script(hub_.Path("HUBUP2.OVR"), "pwd > hubup2.ran\n");
  }
  World hub_;
};

// User 1 is in use, so of 4 users the list names 2, 3 and 4. Corporation 2 is taken through its
// name alone, with no in-use byte set, so 3 follows 1. WorldCounts has no number for corporations,
// yet their list runs to 50.
TEST_F(Hubup1BinaryTest, WithoutChangesOrNewPlayersItRebuildsTheListsAndHandsOver) {
  PutEntity(hub_.Path("ZMUSER.DAT"), kUserRecordLength, 1, Bytes(kUserRecordLength).U8(UserRecord::kInUse, 1));
  PutEntity(hub_.Path("ZMCORP.DAT"), kCorpRecordLength, 2, Bytes(kCorpRecordLength).Pascal(0, "X"));
  const testing::RunResult run = hub_.Run("HUBUP1");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(hub_.Exists("hubup2.ran")) << run.output;
  EXPECT_EQ(hub_.Read("commands.log"), "/C UNCOMP ZIP C:\\XFER\\\n");
  EXPECT_EQ(hub_.Read("ZMUSER.TMP"), " 2 \r\n 3 \r\n 4 \r\n-1\r\n");
  EXPECT_EQ(hub_.Read("ZMPORT.TMP"), " 1 \r\n 2 \r\n 3 \r\n-1\r\n");
  const std::string corps = hub_.Read("ZMCORP.TMP");
  EXPECT_EQ(corps.substr(0, 10), " 1 \r\n 3 \r\n");
  EXPECT_EQ(corps.substr(corps.size() - 10), " 50 \r\n-1\r\n");
  for (const char* word : {"BAMN", "TEST", "YO", "Looking for Unused Records.",
                           "Loading lengths of all files."}) {
    EXPECT_NE(run.output.find(word), std::string::npos) << word;
  }
}

// The file check is step 101 and unpacking is step 105, so neither the command log nor a free-slot
// list may exist afterwards.
TEST_F(Hubup1BinaryTest, MissingGameFileEndsBeforeAnythingIsUnpacked) {
  hub_.Remove("ZMPLAN.DAT");
  const testing::RunResult run = hub_.Run("HUBUP1");
  EXPECT_NE(run.output.find(kMissingFiles), std::string::npos) << run.output;
  EXPECT_FALSE(hub_.Exists("commands.log"));
  EXPECT_FALSE(hub_.Exists("ZMCORP.TMP"));
  EXPECT_FALSE(hub_.Exists("hubup2.ran"));
}

TEST_F(Hubup1BinaryTest, MissingAuxiliaryFilesAreCreatedZeroFilled) {
  hub_.Remove("Skarvani.dat");
  hub_.Remove("User.IO");
  // An auxiliary file that exists is only opened and closed, so these three bytes must survive
  // while the missing files are filled with zeros.
  hub_.Write("aliens.dat", "abc");
  hub_.Run("HUBUP1");
  EXPECT_EQ(hub_.Read("Skarvani.dat"), std::string(4180, '\0'));
  EXPECT_EQ(hub_.Read("aliens.dat"), "abc");
  EXPECT_EQ(hub_.Read("user.io"), std::string(46500, '\0'));
  EXPECT_TRUE(hub_.Exists("hubup2.ran"));
}

// Only the text before a comma counts, and it must equal today's date as MM-DD-YYYY: the right day
// with a two-digit year is deleted. An empty marker is kept. The clock is fixed because the dates
// in the table are.
TEST_F(Hubup1BinaryTest, NewGameMarkerStaysOnlyOnItsDay) {
  struct Case { const char* content; bool kept; };
  for (const Case& c : std::vector<Case>{{"03-05-2026\r\n", true},
                                         {"03-05-2026,later text\r\n", true},
                                         {"", true},
                                         {"03-04-2026\r\n", false},
                                         {"03-05-26\r\n", false},
                                         {"new game\r\n", false}}) {
    hub_.Write("NEWGAME.IO", c.content);
    hub_.Run("HUBUP1", "2026-03-05 10:00:00");
    EXPECT_EQ(hub_.Exists("NEWGAME.IO"), c.kept) << c.content;
  }
}

// Without KAVRO.NFO the settings stay empty and the run goes on; without
// Rlength.DAT every count is 0 and nothing the change files hold is applied.
TEST_F(Hubup1BinaryTest, MissingSettingsAndChangeCountsApplyNothing) {
  hub_.Remove("KAVRO.NFO");
  const std::string sectors = hub_.Read("ZMSECT.DAT");
  testing::WriteChangeFile(hub_.Path("ZMSECT.WHT"),
                           {Bytes(kSectorChangeLength).I16(0, 1).I32(48, 7).I16(52, 3)});
  const testing::RunResult run = hub_.Run("HUBUP1");
  EXPECT_EQ(hub_.Read("commands.log"), "/C UNCOMP ZIP \n");
  EXPECT_EQ(hub_.Read("ZMSECT.DAT"), sectors);
  EXPECT_TRUE(hub_.Exists("hubup2.ran")) << run.output;
}

TEST_F(Hubup1BinaryTest, ChangeCountsCutShortEndTheRun) {
  // Two counts are too few, so a later read runs past the end, which is code 62. The step reported
  // is 205, not 105, because LoadChangeCounts runs under the settings' number.
  hub_.Write("Rlength.DAT", " 1 \r\n 2 \r\n");
  const testing::RunResult run = hub_.Run("HUBUP1");
  EXPECT_NE(run.output.find("unexpected Error:  62 at line:  205"), std::string::npos) << run.output;
  EXPECT_FALSE(hub_.Exists("hubup2.ran"));
}

TEST_F(Hubup1BinaryTest, MissingSecondStageIsCode53AtStep111) {
  hub_.Remove("HUBUP2.OVR");
  const testing::RunResult run = hub_.Run("HUBUP1");
  EXPECT_NE(run.output.find("unexpected Error:  53 at line:  111"), std::string::npos) << run.output;
}

// The last date checks the upper end: the day number is a 16-bit field, and 2080 must be stored as
// 32767, the largest value it holds.
TEST_F(Hubup1BinaryTest, NewPlayersCarryTodaysDayNumber) {
  struct Case { const char* date; int day; };
  for (const Case& c : std::vector<Case>{{"1997-03-01 12:00:00", 3347},
                                         {"1995-12-21 12:00:00", 3276},
                                         {"2080-01-01 12:00:00", 32767}}) {
    // Emptied on each pass, or the Tom of the pass before would still hold slot 1 and the new one
    // could not land there.
    hub_.Write("ZMUSER.DAT", "");
    hub_.Write("NEWUSER.IO", "Tom\r\nT\r\nB1\r\n");
    hub_.Run("HUBUP1", c.date);
    const std::string tom = GetEntity(hub_.Path("ZMUSER.DAT"), kUserRecordLength, 1);
    EXPECT_EQ(tom.substr(0, 4), "\3Tom") << c.date;
    EXPECT_EQ(GetI16(tom, UserRecord::kDayNumber), c.day) << c.date;
    EXPECT_TRUE(hub_.Exists("hubup2.ran"));
  }
}

// A node's exchange end to end: NODEUP1 writes the change files at the node,
// they are carried to the hub, and HUBUP1 applies them there.
TEST_F(Hubup1BinaryTest, NodeChangesReachTheHubsFiles) {
  World node("B07");
  Script(node.Path("NODEUP2.OVR"), "pwd > nodeup2.ran\n");
  // The hub's state is what the node took as its baseline; one ship slot (2)
  // was filled at the hub meanwhile.
  const Bytes sector = std::move(Bytes(kSectorRecordLength).I32(99, 100).I16(103, 5));
  const Bytes corp = std::move(Bytes(kCorpRecordLength).Pascal(0, "Acne").I16(108, 40));
  const Bytes user = std::move(Bytes(kUserRecordLength).Pascal(0, "Ann").I16(88, 10).U8(UserRecord::kInUse, 1));
  const Bytes ship = std::move(Bytes(kShipRecordLength).Pascal(0, "Ark").U8(ShipRecord::kInUse, 1));
  // .DAT and .RLL start out equal, so NODEUP1 finds as changes just what is written to .DAT
  // further down. Ports and planets stay equal and contribute none.
  for (const std::string ext : {".DAT", ".RLL"}) {
    PutEntity(node.Path("ZMSECT" + ext), kSectorRecordLength, 3, sector);
    PutEntity(node.Path("ZMCORP" + ext), kCorpRecordLength, 9, corp);
    PutEntity(node.Path("ZMUSER" + ext), kUserRecordLength, 1, user);
    PutEntity(node.Path("ZMSHIP" + ext), kShipRecordLength, 1, ship);
    for (const char* kind : {"ZMPORT", "ZMPLAN"}) node.Write(std::string(kind) + ext, node.Read(std::string(kind) + ".DAT"));
  }
  PutEntity(hub_.Path("ZMSECT.DAT"), kSectorRecordLength, 3, sector);
  PutEntity(hub_.Path("ZMCORP.DAT"), kCorpRecordLength, 9, corp);
  PutEntity(hub_.Path("ZMUSER.DAT"), kUserRecordLength, 1, user);
  PutEntity(hub_.Path("ZMSHIP.DAT"), kShipRecordLength, 1, ship);
  PutEntity(hub_.Path("ZMSHIP.DAT"), kShipRecordLength, 2, Bytes(kShipRecordLength).Pascal(0, "Hub").U8(ShipRecord::kInUse, 1));
  // What the node's players did.
  PutEntity(node.Path("ZMSECT.DAT"), kSectorRecordLength, 3,
            Bytes(sector).Pascal(42, "Rim").I32(99, 130).str());
  // The node's gain is 55 - 40 = 15, and the hub still has 40, so 40 + 15 gives the 55 expected
  // below. The user's word goes the same way: 10 + 15 = 25.
  PutEntity(node.Path("ZMCORP.DAT"), kCorpRecordLength, 9, Bytes(corp).Pascal(0, "Acme").I16(108, 55).str());
  PutEntity(node.Path("ZMUSER.DAT"), kUserRecordLength, 1, Bytes(user).I16(88, 25).str());
  // The node calls this ship 2, but slot 2 is taken at the hub. It must not overwrite the ship
  // there, so it goes to slot 3.
  PutEntity(node.Path("ZMSHIP.DAT"), kShipRecordLength, 2,
            Bytes(kShipRecordLength).Pascal(0, "Kite").U8(ShipRecord::kInUse, 1).I16(ShipRecord::kOwnerUser, 1).U8(97, 30));

  const testing::RunResult node_run = node.Run("NODEUP1");
  ASSERT_TRUE(node.Exists("nodeup2.ran")) << node_run.output;
  for (const char* name : {"ZMSECT.WHT", "ZMPORT.WHT", "ZMPLAN.WHT", "ZMCORP.WHT", "ZMUSER.WHT",
                           "ZMSHIP.WHT", "Rlength.DAT"}) {
    hub_.Write(name, node.Read(name));
  }
  // Admission follows the change files, so Zed gets what Kite leaves: user slot 2 and ship slot 4,
  // the last of the 4.
  hub_.Write("NEWUSER.IO", "Zed\r\nZ\r\nB07\r\n");

  const testing::RunResult run = hub_.Run("HUBUP1");
  ASSERT_TRUE(hub_.Exists("hubup2.ran")) << run.output;
  const std::string s = GetEntity(hub_.Path("ZMSECT.DAT"), kSectorRecordLength, 3);
  EXPECT_EQ(s.substr(42, 4), "\3Rim");
  // This is the hub's 100 plus the node's whole 130; adding just the gain of 30 would give 130.
  EXPECT_EQ(GetI32(s, 99), 230);  // the same owner's forces add up
  const std::string c = GetEntity(hub_.Path("ZMCORP.DAT"), kCorpRecordLength, 9);
  // The octal escape stops at the A; a hex escape would swallow A and c as further digits.
  EXPECT_EQ(c.substr(0, 5), "\4Acme");
  EXPECT_EQ(GetI16(c, 108), 55);
  EXPECT_EQ(GetI16(GetEntity(hub_.Path("ZMUSER.DAT"), kUserRecordLength, 1), 88), 25);
  const std::string kite = GetEntity(hub_.Path("ZMSHIP.DAT"), kShipRecordLength, 3);
  EXPECT_EQ(kite.substr(0, 5), "\4Kite");  // the hub's first free slot
  EXPECT_EQ(GetU8(kite, ShipRecord::kInUse), 1);
  EXPECT_EQ(GetU8(kite, 97), 30);
  EXPECT_EQ(GetEntity(hub_.Path("ZMSHIP.DAT"), kShipRecordLength, 2).substr(0, 4), "\3Hub");
  // The new player took the next free user slot and ship slot.
  const std::string zed = GetEntity(hub_.Path("ZMUSER.DAT"), kUserRecordLength, 2);
  EXPECT_EQ(zed.substr(0, 4), "\3Zed");
  EXPECT_EQ(GetI16(zed, UserRecord::kShipNumber), 4);
  EXPECT_EQ(GetEntity(hub_.Path("User.IO"), kUserIORecordLength, 2).substr(84, 3), "B07");
}

}  // namespace
}  // namespace kavro::hubup1
