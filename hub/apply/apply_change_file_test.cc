#include "hub/apply/apply_change_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/apply/hub_stage1.h"
#include "hub/apply/hub_world_testutil.h"
#include "hub/apply/news_lines.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/messages.h"
#include "platform/screen.h"
#include "tests/testutil.h"

namespace kavro::hubup1 {
namespace {

using testing::Bytes;
using testing::GetEntity;
using testing::GetF64;
using testing::GetI16;
using testing::GetI32;
using testing::GetU8;
using testing::PutEntity;
using testing::SlotList;
using testing::WriteChangeFile;

class ApplyTest : public testing::GameDirTest {
 protected:
  ApplyTest() {
    ResetHubStage1();
    Screen::Get().SetOutput(ScreenOutput::kNone);
    Screen::Get().Reset();
    testing::TouchGameFiles(dir_.path());
  }
  void Apply(std::string name) {
    ForgetFileCaches();
    ApplyChangeFile(name);
    CloseAllFiles();
  }
  // With the program's own rules: true when the run ended.
  bool ApplyEnds(std::string name) {
    Runtime::Get().InstallRules(UnexpectedErrorHandler());
    try {
      Apply(name);
    } catch (const RunEnded&) {
      return true;
    }
    return false;
  }
  std::string Entity(const char* file, size_t length, int n) { return GetEntity(Path(file), length, n); }
  std::string Log() { return Read(kDailyLogFileName); }
};

// A sector change that does as little as possible: byte 60 holds 3, the mark that leaves the hub's
// flag at 115 alone. A test can overwrite it to set the flag.
Bytes SectorChange(int sector) { return std::move(Bytes(kSectorChangeLength).I16(0, sector).U8(60, 3)); }

// Forces and mines of one owner and of two owners.
TEST_F(ApplyTest, SectorForcesAndMinesMergeByOwner) {
  struct Case {
    const char* name;
    int hub_forces, hub_owner, node_forces, node_owner;
    int hub_m1, hub_m2, hub_mine_owner, node_a, node_b, node_mine_owner;
    int forces, owner, m1, m2, mine_owner;
    std::string log;
  };
  const std::string riot = "~5A ~6RIOT~5 in sector ~2 45~5 came to an END today!\r\n";
  const std::string mines = "~5Somes ~6MINES~5 in sector ~2 45~5 collided!\r\n";
  const std::vector<Case> cases = {
      {"same owner adds", 100, 4, 20, 4, 0, 0, 0, 0, 0, 0, 120, 4, 0, 0, 0, ""},
      {"same owner capped", 49990, 4, 20, 4, 0, 0, 0, 0, 0, 0, 50000, 4, 0, 0, 0, ""},
      {"exactly 50000 stays", 49980, 4, 20, 4, 0, 0, 0, 0, 0, 0, 50000, 4, 0, 0, 0, ""},
      {"node stronger", 100, 4, 150, 7, 0, 0, 0, 0, 0, 0, 50, 7, 0, 0, 0, riot},
      {"hub stronger", 150, 4, 100, 7, 0, 0, 0, 0, 0, 0, 50, 4, 0, 0, 0, riot},
      {"equal forces", 100, 4, 100, 7, 0, 0, 0, 0, 0, 0, 100, 4, 0, 0, 0, riot},
      {"nobody's sector", 0, 0, 80, 7, 0, 0, 0, 0, 0, 0, 80, 7, 0, 0, 0, riot},
      {"same mine owner", 0, 0, 0, 0, 200, 20, 3, 100, 30, 3, 0, 0, 250, 50, 3, ""},
      {"mines into an empty sector", 0, 0, 0, 0, 9, 9, 0, 5, 6, 3, 0, 0, 5, 6, 3, ""},
      {"mines of two owners", 0, 0, 0, 0, 90, 90, 4, 5, 6, 3, 0, 0, 5, 6, 3, mines},
      {"both meet", 10, 1, 20, 2, 1, 1, 4, 2, 2, 3, 10, 2, 2, 2, 3, riot + mines},
  };
  for (const Case& c : cases) {
    std::remove(Path(kDailyLogFileName).c_str());
    testing::WriteFileBytes(Path("ZMSECT.DAT"), "");
    PutEntity(Path("ZMSECT.DAT"), kSectorRecordLength, 45,
              Bytes(kSectorRecordLength).I32(99, c.hub_forces).I16(103, c.hub_owner)
                  .U8(105, c.hub_m1).U8(106, c.hub_m2).I16(113, c.hub_mine_owner));
    WriteChangeFile(Path("ZMSECT.WHT"),
                    {SectorChange(45).I32(48, c.node_forces).I16(52, c.node_owner)
                         .I16(54, c.node_a).I16(56, c.node_b).I16(58, c.node_mine_owner)});
    Counts().sector = 1;
    Apply("ZMSECT.WHT");
    const std::string s = Entity("ZMSECT.DAT", kSectorRecordLength, 45);
    EXPECT_EQ(GetI32(s, 99), c.forces) << c.name;
    EXPECT_EQ(GetI16(s, 103), c.owner) << c.name;
    EXPECT_EQ(GetU8(s, 105), c.m1) << c.name;
    EXPECT_EQ(GetU8(s, 106), c.m2) << c.name;
    EXPECT_EQ(GetI16(s, 113), c.mine_owner) << c.name;
    EXPECT_EQ(Log(), c.log) << c.name;
    // The log is opened whenever the mine owners differ, even with nothing to say.
    EXPECT_EQ(Exists(kDailyLogFileName), !c.log.empty() || c.node_mine_owner != c.hub_mine_owner)
        << c.name;
  }
}

TEST_F(ApplyTest, SectorTextCounterFlagAndPortNumber) {
  PutEntity(Path("ZMSECT.DAT"), kSectorRecordLength, 1,
            Bytes(kSectorRecordLength).Pascal(42, "Old").U8(98, 60).U8(115, 7).I16(96, 3).U8(127, 9));
  // The second sector gets a change that is all zero but for its number and mark, which shows what
  // an empty change still does.
  PutEntity(Path("ZMSECT.DAT"), kSectorRecordLength, 2,
            Bytes(kSectorRecordLength).Pascal(42, "Keep").U8(98, 120).U8(115, 7));
  // Change offsets and the hub fields they reach: text 2 to 42, port number 44 to 96, counter 46
  // to 98, flag 60 to 115.
  WriteChangeFile(Path("ZMSECT.WHT"),
                  {SectorChange(1).Pascal(2, "New").I16(46, 70).U8(60, 1).I16(44, 8),
                   SectorChange(2)});
  Counts().sector = 2;
  // The lower-case name checks that a file is recognised whatever its case.
  Apply("zmsect.wht");
  const std::string one = Entity("ZMSECT.DAT", kSectorRecordLength, 1);
  EXPECT_EQ(one.substr(42, 4), "\3New");
  EXPECT_EQ(GetU8(one, 98), 100);  // 60 + 70, capped at 100
  EXPECT_EQ(GetU8(one, 115), 1);
  EXPECT_EQ(GetI16(one, 96), 8);
  EXPECT_EQ(GetU8(one, 127), 9);   // bytes no rule names keep their value
  const std::string two = Entity("ZMSECT.DAT", kSectorRecordLength, 2);
  EXPECT_EQ(two.substr(42, 5), "\4Keep");  // a text whose first byte is 0 leaves the hub's
  EXPECT_EQ(GetU8(two, 98), 100);          // 120 + 0 becomes 100
  EXPECT_EQ(GetU8(two, 115), 7);           // the mark 3 keeps it
  // The counter stays at the last record handled.
  EXPECT_EQ(Screen::Get().RowText(1), " 2");
}

// Sector 0 is record 1 of the sector file, which holds no sector: passed over.
TEST_F(ApplyTest, SectorZeroIsPassedOver) {
  const std::string first = Bytes(kSectorRecordLength).I32(99, 5).I16(103, 2).I16(113, 3).U8(115, 1);
  PutEntity(Path("ZMSECT.DAT"), kSectorRecordLength, 0, first);
  WriteChangeFile(Path("ZMSECT.WHT"), {SectorChange(0).I32(48, 10).I16(52, 9).I16(58, 9)});
  Counts().sector = 1;
  Apply("ZMSECT.WHT");
  EXPECT_EQ(Entity("ZMSECT.DAT", kSectorRecordLength, 0), first);
  EXPECT_FALSE(Exists(kDailyLogFileName));
}

TEST_F(ApplyTest, NewPortIsPlacedIntoItsSectorOverTheSectorFilesValue) {
  // Three values compete for the port number of sector 3: the old 1, the 9 from the sector file,
  // and slot 4 given to the new port.
  PutEntity(Path("ZMSECT.DAT"), kSectorRecordLength, 3, Bytes(kSectorRecordLength).I16(96, 1));
  PutEntity(Path("ZMPORT.DAT"), kPortRecordLength, 4, Bytes(kPortRecordLength).I16(89, 3).U8(101, 0));
  // The first new port takes slot 4 and the second takes slot 6.
  testing::WriteFileBytes(Path("ZMPORT.TMP"), SlotList({4, 6}));
  WriteChangeFile(Path("ZMSECT.WHT"), {SectorChange(3).I16(44, 9)});
  WriteChangeFile(Path("ZMPORT.WHT"),
                  {Bytes(kPortChangeLength).Pascal(2, "Sol").I16(87, 10).U8(86, 10).U8(99, 20)
                       .U8(100, 1).I16(101, 3).I16(103, 5),
                   // A new port that stood in no sector at the node.
                   Bytes(kPortChangeLength).Pascal(2, "Drift").U8(100, 1)});
  Counts().sector = 1;
  Counts().port = 2;
  // Sectors go before ports. The other way round, the 9 in the sector file would overwrite the
  // link to slot 4.
  Apply("ZMSECT.WHT");
  // Saved between the two runs, so the later comparison covers the port file alone. The second
  // port names sector 0 and must not touch this record.
  const std::string sector0 = Entity("ZMSECT.DAT", kSectorRecordLength, 0);
  Apply("ZMPORT.WHT");
  EXPECT_EQ(GetI16(Entity("ZMSECT.DAT", kSectorRecordLength, 3), 96), 4);
  EXPECT_EQ(Entity("ZMSECT.DAT", kSectorRecordLength, 0), sector0);
  const std::string port = Entity("ZMPORT.DAT", kPortRecordLength, 4);
  EXPECT_EQ(port.substr(0, 4), "\3Sol");
  EXPECT_EQ(GetI16(port, 89), 13);  // added onto the slot's old count
  EXPECT_EQ(GetU8(port, 105), 1);
  EXPECT_EQ(GetI16(port, 85), 0);   // +103 is not used for a new port
  EXPECT_EQ(GetU8(port, 101), 0);   // nor are the defaults
  // A port without a sector still gets its slot and is written.
  EXPECT_EQ(Entity("ZMPORT.DAT", kPortRecordLength, 6).substr(0, 6), "\5Drift");
}

TEST_F(ApplyTest, ExistingPortRules) {
  // The host holds a mix of zero and set bytes from 101 to 104, to tell defaults from kept values.
  PutEntity(Path("ZMPORT.DAT"), kPortRecordLength, 2,
            Bytes(kPortRecordLength).U8(84, 4).I16(85, 1).I16(87, 2).I16(89, 32767).U8(101, 0)
                .U8(102, 7).U8(103, 0).U8(104, 6).U8(105, 1));
  // An empty list is enough for an update, but the file must exist because the block opens it
  // anyway.
  testing::WriteFileBytes(Path("ZMPORT.TMP"), SlotList({}));
  // The 10 at 86 and the 20 at 99 are marks meaning no change, and so is the 0 at 105. The 1 at 87
  // is added to the host's count at 89.
  WriteChangeFile(Path("ZMPORT.WHT"), {Bytes(kPortChangeLength).I16(0, 2).Pascal(2, "Vega")
                                           .U8(86, 10).I16(87, 1).U8(99, 20).U8(100, 0)
                                           .I16(101, 8).I16(103, 5).I16(105, 0)});
  Counts().port = 1;
  Apply("ZMPORT.WHT");
  const std::string p = Entity("ZMPORT.DAT", kPortRecordLength, 2);
  EXPECT_EQ(p.substr(0, 5), "\4Vega");
  EXPECT_EQ(GetU8(p, 84), 4);       // mark 10 keeps
  EXPECT_EQ(GetI16(p, 85), 5);
  EXPECT_EQ(GetI16(p, 87), 2);      // 0 keeps
  EXPECT_EQ(GetI16(p, 89), -32768); // wraps
  // Host bytes 101 and 103 held 0 and get their defaults, 169 and 52, while 102 held 7 and keeps
  // it.
  EXPECT_EQ(GetU8(p, 101), 169);
  EXPECT_EQ(GetU8(p, 102), 7);
  EXPECT_EQ(GetU8(p, 103), 52);
  EXPECT_EQ(GetU8(p, 104), 6);      // mark 20 keeps
  EXPECT_EQ(GetU8(p, 105), 0);
}

// Free slots are taken in order; when the list runs out one no-slot line is
// written and no later record of the file is applied, updates included.
TEST_F(ApplyTest, FreeSlotsInOrderThenTheNoSlotLineStopsTheFile) {
  // The 30 at offset 88 serves as a tally: each run of the update below takes 40 off it.
  PutEntity(Path("ZMPLAN.DAT"), kPlanetRecordLength, 1, Bytes(kPlanetRecordLength).I32(88, 30).U8(123, 1));
  // Two slots for three new planets, so the third meets the end of the list.
  testing::WriteFileBytes(Path("ZMPLAN.TMP"), SlotList({2, 5}));
  // Used twice, once before and once after the slots run out.
  const Bytes update = std::move(Bytes(kPlanetChangeLength).I16(0, 1).I32(90, -40)
                                     .U8(114, 101).U8(115, 101).U8(116, 101).U8(117, 25)
                                     .U8(122, 20).I16(123, 10000).I16(126, 21).I16(128, 1000));
  WriteChangeFile(Path("ZMPLAN.WHT"),
                  {update,
                   Bytes(kPlanetChangeLength).I16(0, -3),  // nothing, takes no slot
                   Bytes(kPlanetChangeLength).Pascal(2, "Alpha").I32(90, -40).I16(126, 21)
                       .I16(128, 1000).I16(123, 7).F64(132, -2.5),
                   Bytes(kPlanetChangeLength).Pascal(2, "Beta").I16(126, 9).I16(128, 4),
                   Bytes(kPlanetChangeLength).Pascal(2, "Terra"),
                   update,
                   Bytes(kPlanetChangeLength).Pascal(2, "Never")});
  // All seven records are counted, so the file is cut off by the slot list and not by the count.
  Counts().planet = 7;
  Apply("ZMPLAN.WHT");
  // 30 - 40 = -10. Had the second copy of the update been applied as well, this would be -50.
  EXPECT_EQ(GetI32(Entity("ZMPLAN.DAT", kPlanetRecordLength, 1), 88), -10);  // applied once
  const std::string alpha = Entity("ZMPLAN.DAT", kPlanetRecordLength, 2);
  EXPECT_EQ(alpha.substr(0, 6), "\5Alpha");
  // A new planet takes 0 for a negative amount, while the existing one above went down to -10.
  EXPECT_EQ(GetI32(alpha, 88), 0);
  EXPECT_EQ(GetF64(alpha, 130), 0.0);
  // The mark 21 in the change becomes 1; Beta's 9 below is no mark and is copied.
  EXPECT_EQ(GetI16(alpha, 124), 1);
  EXPECT_EQ(GetI16(alpha, 121), 7);
  EXPECT_EQ(GetU8(alpha, 120), 1);
  EXPECT_EQ(GetU8(alpha, 123), 1);
  // Beta gets slot 5, which also shows that the -3 record before Alpha used up no slot.
  const std::string beta = Entity("ZMPLAN.DAT", kPlanetRecordLength, 5);
  EXPECT_EQ(beta.substr(0, 5), "\4Beta");
  EXPECT_EQ(GetI16(beta, 124), 9);
  EXPECT_EQ(GetI16(beta, 126), 4);
  // Terra alone is reported. The last planet also lacks a slot, but by then the file is already
  // stopped.
  EXPECT_EQ(Log(), "~5The Planet ~3Terra~5 was ~6destroyed~5 by collision with a Navigational Hazard!\r\n");
  EXPECT_EQ(Screen::Get().RowText(1), " 7");  // skipped records are counted too
  // A new planet shows its +128 and +123 below the counter: Beta's 4 and 0
  // over Alpha's 1000 and 7.
  EXPECT_EQ(Screen::Get().RowText(2), " 4 00");
  // Beta's 0 is as wide as the 7 it covers, so nothing is left over, unlike the two zeros of 1000
  // in the row above.
  EXPECT_EQ(Screen::Get().RowText(3), " 0");
}

TEST_F(ApplyTest, NoSlotLinesOfEachKind) {
  struct Case { const char* file; const char* list; size_t length; float ChangeCounts::*count; std::string line; };
  const std::string tail = "~5 was ~6destroyed~5 by collision with a Navigational Hazard!\r\n";
  const std::vector<Case> cases = {
      {"ZMPORT.WHT", "ZMPORT.TMP", kPortChangeLength, &ChangeCounts::port, "~5The Star Port ~3Ab" + tail},
      {"ZMSHIP.WHT", "ZMSHIP.TMP", kShipChangeLength, &ChangeCounts::ship, "~5The Ship ~3Ab" + tail},
      {"ZMCORP.WHT", "ZMCORP.TMP", kCorpChangeLength, &ChangeCounts::corp, "~5The CORP ~3Ab~5 went BANKRUPT!\r\n"},
      {"ZMUSER.WHT", "ZMUSER.TMP", kUserChangeLength, &ChangeCounts::user,
       "~5Ab~5 was ~6erased~5 because of a shortage of Player slots!~6 Please inform the KAVRO Cordinator.\r\n"},
  };
  for (const Case& c : cases) {
    std::remove(Path(kDailyLogFileName).c_str());
    Counts() = ChangeCounts{};
    Counts().*c.count = 1;
    testing::WriteFileBytes(Path(c.list), SlotList({}));
    WriteChangeFile(Path(c.file), {Bytes(c.length).Pascal(2, "Ab")});
    Apply(c.file);
    EXPECT_EQ(Log(), c.line) << c.file;
  }
  // The user block prints the slot number it read, -1 included.
  EXPECT_EQ(Screen::Get().RowText(2), "-1");
}

TEST_F(ApplyTest, NameLongerThanItsFieldIsCutToTheField) {
  testing::WriteFileBytes(Path("ZMSHIP.TMP"), SlotList({}));
  // The length byte claims 200 characters, but the field holds 45. Trusting it would run the name
  // on into the fields that follow.
  WriteChangeFile(Path("ZMSHIP.WHT"), {Bytes(kShipChangeLength).U8(2, 200).Text(3, std::string(45, 'x'))});
  Counts().ship = 1;
  Apply("ZMSHIP.WHT");
  EXPECT_EQ(Log(), "~5The Ship ~3" + std::string(45, 'x') +
                       "~5 was ~6destroyed~5 by collision with a Navigational Hazard!\r\n");
}

// A package cut short: positions past the end of the file create nothing.
TEST_F(ApplyTest, ShortChangeFileStopsAtItsEnd) {
  // Slots for all three counted ships, so only the length of the file can stop the loop.
  testing::WriteFileBytes(Path("ZMSHIP.TMP"), SlotList({1, 2, 3}));
  const std::string one = Bytes(kShipChangeLength).Pascal(2, "Kite");
  // The extra 50 bytes are less than a record and are dropped when the size is divided by the
  // record length.
  testing::WriteFileBytes(Path("ZMSHIP.WHT"), one + one.substr(0, 50));  // one and a half
  Counts().ship = 3;
  Apply("ZMSHIP.WHT");
  EXPECT_EQ(Entity("ZMSHIP.DAT", kShipRecordLength, 1).substr(0, 5), "\4Kite");
  // Ship 1 is the second record in the file, so two record lengths mean that nothing was written
  // after it.
  EXPECT_EQ(Read("ZMSHIP.DAT").size(), 2 * kShipRecordLength);  // ships 2 and 3 untouched
  // A count of 0 reads nothing but still opens the list and creates the change file.
  Counts().corp = 0;
  testing::WriteFileBytes(Path("ZMCORP.TMP"), SlotList({1}));
  Apply("ZMCORP.WHT");
  // Opening for record access creates a file that does not exist, and this happens before the
  // count is looked at.
  EXPECT_TRUE(Exists("ZMCORP.WHT"));
}

TEST_F(ApplyTest, ShipRulesExistingAndNew) {
  // Counters near both ends, 240 and 3, so that the additions below run into the limits.
  PutEntity(Path("ZMSHIP.DAT"), kShipRecordLength, 1,
            Bytes(kShipRecordLength).U8(88, 1).U8(97, 240).U8(98, 5).U8(114, 8).U8(115, 3).I32(89, 10)
                .I16(129, 4).U8(46, 77));
  testing::WriteFileBytes(Path("ZMSHIP.TMP"), SlotList({2}));
  // Slot 2 still holds bytes of an earlier ship: 114 must be cleared by a rule and 101 must
  // survive.
  PutEntity(Path("ZMSHIP.DAT"), kShipRecordLength, 2, Bytes(kShipRecordLength).U8(101, 66).U8(114, 9));
  // The first record names ship 1. The second has number 0, which makes it a new ship for slot 2.
  // Both carry 50 at offset 94, which is ignored for the first and copied for the second.
  WriteChangeFile(Path("ZMSHIP.WHT"),
                  {Bytes(kShipChangeLength).I16(0, 1).U8(59, 2).I32(60, 5).I16(68, 20).I16(70, 99)
                       .U8(83, 2).I16(84, -10).I16(94, 50).Pascal(2, "Old"),
                   Bytes(kShipChangeLength).Pascal(2, "New").U8(59, 0).U8(83, 2).U8(86, 2).U8(87, 5)
                       .U8(108, 2).I16(68, 12).I16(84, 250).I16(94, 50).I16(80, 6)});
  Counts().ship = 2;
  Apply("ZMSHIP.WHT");
  const std::string old = Entity("ZMSHIP.DAT", kShipRecordLength, 1);
  EXPECT_EQ(GetU8(old, 88), 1);    // mark 2 keeps
  // 10 + 5: this field is added on an existing ship.
  EXPECT_EQ(GetI32(old, 89), 15);
  EXPECT_EQ(GetU8(old, 97), 250);  // 240 + 20 held at 250
  EXPECT_EQ(GetU8(old, 98), 5);    // ignored
  EXPECT_EQ(GetU8(old, 114), 8);
  EXPECT_EQ(GetU8(old, 115), 0);   // 3 - 10 held at 0
  EXPECT_EQ(GetI16(old, 129), 4);  // ignored
  EXPECT_EQ(GetU8(old, 46), 77);
  const std::string fresh = Entity("ZMSHIP.DAT", kShipRecordLength, 2);
  EXPECT_EQ(fresh.substr(0, 4), "\3New");
  EXPECT_EQ(GetU8(fresh, 88), 1);  // set 1 whatever the change carries
  EXPECT_EQ(GetU8(fresh, 97), 12);
  EXPECT_EQ(GetU8(fresh, 115), 250);
  // The change carries marks at 83, 86, 87 and 108, and on a new ship they turn into 0. Byte 114
  // held 9 before, so it was really overwritten.
  for (size_t at : {114, 116, 117, 152}) EXPECT_EQ(GetU8(fresh, at), 0) << at;
  EXPECT_EQ(GetI16(fresh, 129), 50);
  EXPECT_EQ(GetI16(fresh, 106), 6);
  EXPECT_EQ(GetU8(fresh, 101), 66);  // a byte no rule names keeps the slot's value
}

TEST_F(ApplyTest, NewShipWithANegativeByteValueEndsWithCode5AtStep213) {
  // The list has a slot for the second ship too, so it is the bad value and not a missing slot
  // that ends the run.
  testing::WriteFileBytes(Path("ZMSHIP.TMP"), SlotList({1, 2}));
  // The -3 at offset 68 has to fit into one byte of a new ship, which fails with code 5.
  WriteChangeFile(Path("ZMSHIP.WHT"), {Bytes(kShipChangeLength).Pascal(2, "Fine"),
                                       Bytes(kShipChangeLength).Pascal(2, "Bad").I16(68, -3)});
  Counts().ship = 2;
  EXPECT_TRUE(ApplyEnds("ZMSHIP.WHT"));
  // 213 is the step of the ship block, set again at the start of each record.
  EXPECT_EQ(Screen::Get().RowText(1), "unexpected Error:  5 at line:  213");
  EXPECT_EQ(Entity("ZMSHIP.DAT", kShipRecordLength, 1).substr(0, 5), "\4Fine");
  // Ship 1 ends at two record lengths. A third would mean that ship 2 was stored after its
  // failure.
  EXPECT_EQ(Read("ZMSHIP.DAT").size(), 2 * kShipRecordLength);  // the bad one never written
}

TEST_F(ApplyTest, UserRulesExistingAndNew) {
  // User 3 has a value in each field that the change adds to, so sums and copies give different
  // results.
  PutEntity(Path("ZMUSER.DAT"), kUserRecordLength, 3,
            Bytes(kUserRecordLength).I16(84, 3000).I16(88, 5).F64(1363, 1.5).U8(1397, 4).U8(1403, 6)
                .U8(1405, 1).I32(1410, 100).U8(500, 42));
  // Slot 4 keeps 3100 from an earlier user, larger than the 3050 in the change.
  PutEntity(Path("ZMUSER.DAT"), kUserRecordLength, 4,
            Bytes(kUserRecordLength).I16(84, 3100).U8(1403, 8).U8(600, 43));
  testing::WriteFileBytes(Path("ZMUSER.TMP"), SlotList({4}));
  // Ann names user 3 and Bob is new. The two carry mostly the same values, so what differs
  // afterwards comes from the rules for existing and for new users.
  WriteChangeFile(Path("ZMUSER.WHT"),
                  {Bytes(kUserChangeLength).I16(0, 3).Pascal(2, "Ann").I16(86, 2999).I16(90, -10)
                       .F64(92, 2.0).U8(100, 9).U8(105, 2).U8(107, 1).I32(110, -150).I16(118, 7),
                   Bytes(kUserChangeLength).Pascal(2, "Bob").I16(86, 3050).I16(90, -10).U8(100, 9)
                       .U8(105, 2).U8(107, 1).I32(110, -150)});
  Counts().user = 2;
  Apply("ZMUSER.WHT");
  const std::string ann = Entity("ZMUSER.DAT", kUserRecordLength, 3);
  EXPECT_EQ(ann.substr(0, 4), "\3Ann");
  EXPECT_EQ(GetI16(ann, 84), 3000);   // larger keeps the hub's
  // 5 - 10, added with its sign; the float64 and int32 sums below work alike: 1.5 + 2.0 and 100 -
  // 150.
  EXPECT_EQ(GetI16(ann, 88), -5);
  EXPECT_EQ(GetF64(ann, 1363), 3.5);
  EXPECT_EQ(GetU8(ann, 1397), 4);     // ignored on an existing user
  EXPECT_EQ(GetU8(ann, 1403), 6);     // mark 2 keeps
  EXPECT_EQ(GetI32(ann, 1410), -50);
  EXPECT_EQ(GetI16(ann, 1418), 7);
  EXPECT_EQ(GetU8(ann, 500), 42);
  const std::string bob = Entity("ZMUSER.DAT", kUserRecordLength, 4);
  EXPECT_EQ(bob.substr(0, 4), "\3Bob");
  EXPECT_EQ(GetI16(bob, 84), 3100);   // the slot's old value is larger
  EXPECT_EQ(GetI16(bob, 88), -10);    // copied, not added
  EXPECT_EQ(GetU8(bob, 1397), 9);
  // The mark 2 keeps what the slot held, for a new user as for an existing one.
  EXPECT_EQ(GetU8(bob, 1403), 8);
  EXPECT_EQ(GetI32(bob, 1410), -150);
  EXPECT_EQ(GetU8(bob, 600), 43);
  // Bob's slot. Ann's update read nothing from the list and so printed no slot.
  EXPECT_EQ(Screen::Get().RowText(2), " 4");
}

TEST_F(ApplyTest, CorpRules) {
  // The misspelt name lets the check see the text being replaced.
  PutEntity(Path("ZMCORP.DAT"), kCorpRecordLength, 9, Bytes(kCorpRecordLength).Pascal(0, "Acne").I16(108, 40).U8(102, 5));
  // The free slot holds 77 at offset 108 and 6 at 103, one to be cleared and one to be kept.
  PutEntity(Path("ZMCORP.DAT"), kCorpRecordLength, 2, Bytes(kCorpRecordLength).I16(108, 77).U8(103, 6));
  testing::WriteFileBytes(Path("ZMCORP.TMP"), SlotList({2}));
  WriteChangeFile(Path("ZMCORP.WHT"), {Bytes(kCorpChangeLength).I16(0, 9).Pascal(2, "Acme").I16(104, 15).Text(86, "ABCDEFGHI"),
                                       Bytes(kCorpChangeLength).Pascal(2, "Nova").I16(104, 15)});
  Counts().corp = 2;
  Apply("ZMCORP.WHT");
  const std::string acme = Entity("ZMCORP.DAT", kCorpRecordLength, 9);
  EXPECT_EQ(acme.substr(0, 5), "\4Acme");
  // Nine bytes go from offset 86 of the change to 84 of the record, without a length byte in
  // front.
  EXPECT_EQ(acme.substr(84, 9), "ABCDEFGHI");
  // 40 + 15 on the existing corporation.
  EXPECT_EQ(GetI16(acme, 108), 55);
  EXPECT_EQ(GetU8(acme, 102), 5);
  const std::string nova = Entity("ZMCORP.DAT", kCorpRecordLength, 2);
  EXPECT_EQ(nova.substr(0, 5), "\4Nova");
  // A new one starts at 0, whatever the slot held and although the change carries 15.
  EXPECT_EQ(GetI16(nova, 108), 0);
  EXPECT_EQ(GetU8(nova, 103), 6);
}

TEST_F(ApplyTest, OtherNamesOnlyChangeCase) {
  std::string name = "zmfoo.wht";
  // Called directly, since Apply works on a copy and the new case would be lost.
  ApplyChangeFile(name);
  EXPECT_EQ(name, "ZMFOO.WHT");
  // A block that ran would have created its change file by opening it, so the missing file shows
  // that none did.
  EXPECT_FALSE(Exists("ZMFOO.WHT"));
}

TEST_F(ApplyTest, MissingPortListEndsWithTheMissingFilesMessage) {
  // No ZMPORT.TMP is written here. The block opens the slot list before the change file, so the
  // list is what it fails on.
  Counts().port = 1;
  EXPECT_TRUE(ApplyEnds("ZMPORT.WHT"));
  EXPECT_EQ(Screen::Get().RowText(1), kMissingGameFilesMessage);
}

}  // namespace
}  // namespace kavro::hubup1
