#include "hub/apply/free_slots.h"

#include <gtest/gtest.h>

#include <string>

#include "hub/apply/apply_change_file.h"
#include "hub/apply/hub_stage1.h"
#include "hub/apply/hub_world_testutil.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "platform/screen.h"
#include "tests/testutil.h"

namespace kavro::hubup1 {
namespace {

using testing::Bytes;
using testing::PutEntity;

class FreeSlotsTest : public testing::GameDirTest {
 protected:
  FreeSlotsTest() {
    ResetHubStage1();
    Screen::Get().SetOutput(ScreenOutput::kNone);
    Screen::Get().Reset();
    Runtime::Get().InstallRules(UnexpectedErrorHandler());
  }
  // The config is written and read back first because the scan takes its upper bounds from it;
  // files put directly on disk need the caches dropped.
  void Scan(testing::WorldCounts counts) {
    testing::WriteGameConfig(dir_.path(), counts);
    ReadGameConfig();
    ForgetFileCaches();
    ScanUnusedRecords();
  }
};

TEST_F(FreeSlotsTest, ListsHoldTheFreeNumbersInOrder) {
  for (int n = 1; n <= 10; ++n) {
    // Leaves 2 and 9 as gaps inside the file, since 10 is written after them.
    if (n == 2 || n == 9) continue;
    PutEntity(Path("ZMUSER.DAT"), kUserRecordLength, n, Bytes(kUserRecordLength).U8(UserRecord::kInUse, 1));
  }
  // Ship entities 1 and 2 only; 3 to 5 lie beyond the file's end.
  PutEntity(Path("ZMSHIP.DAT"), kShipRecordLength, 1, Bytes(kShipRecordLength).U8(ShipRecord::kInUse, 1));
  // Ship 2 is free by its zero in-use byte, whereas 3 to 5 are free because the scan finds no
  // bytes there.
  PutEntity(Path("ZMSHIP.DAT"), kShipRecordLength, 2, Bytes(kShipRecordLength));
  // Corporations: only the name's length byte counts.
  std::string corps;
  for (int n = 0; n <= 50; ++n) {
    // Corporation 4 has a zero length byte but data at offsets 1 and 108, which must not make it
    // count as used.
    corps += n == 4 ? std::string(Bytes(kCorpRecordLength).U8(1, 'x').U8(108, 9))
                    : std::string(Bytes(kCorpRecordLength).U8(0, 1));
  }
  Write("ZMCORP.DAT", corps);
  // A bound below 1 yields no entities, so 0 ports and -3 planets both leave just the end line.
  Scan({.users = 10, .ships = 5, .ports = 0, .planets = -3});
  EXPECT_EQ(Read("ZMUSER.TMP"), " 2 \r\n 9 \r\n-1\r\n");
  EXPECT_EQ(Read("ZMSHIP.TMP"), " 2 \r\n 3 \r\n 4 \r\n 5 \r\n-1\r\n");
  EXPECT_EQ(Read("ZMCORP.TMP"), " 4 \r\n-1\r\n");
  EXPECT_EQ(Read("ZMPORT.TMP"), "-1\r\n");
  EXPECT_EQ(Read("ZMPLAN.TMP"), "-1\r\n");
  EXPECT_EQ(Screen::Get().At(2, 1).character, kBlockCharacter);
  EXPECT_EQ(Screen::Get().At(2, 1).attribute, 4);
  EXPECT_EQ(Screen::Get().RowText(2).substr(1), " Looking for Unused Records.");
  EXPECT_EQ(Screen::Get().row(), 3);
}

TEST_F(FreeSlotsTest, ChangeCountsAreNumberItemsInTheirOrder) {
  Write("Rlength.DAT", " 1  2  3 \r\n 4 \r\n 5 \r\n 6 \r\n");
  LoadChangeCounts();
  const ChangeCounts& c = Counts();
  EXPECT_EQ(c.user, 1);
  EXPECT_EQ(c.corp, 2);
  EXPECT_EQ(c.planet, 3);
  EXPECT_EQ(c.port, 4);
  EXPECT_EQ(c.sector, 5);
  EXPECT_EQ(c.ship, 6);
  // The cursor stays right after row 3's block, where "BAMN" goes.
  EXPECT_EQ(Screen::Get().row(), 3);
  EXPECT_EQ(Screen::Get().column(), 2);
  EXPECT_EQ(Screen::Get().RowText(3).substr(1), " Loading lengths of all files.");
}

TEST_F(FreeSlotsTest, MissingChangeCountsStayZero) {
  // The load then enters the record-read step itself, where a missing file matches the skip rule,
  // so the counts keep the zeros set by the fixture.
  Step(kStepUnpack);
  LoadChangeCounts();
  const ChangeCounts& c = Counts();
  EXPECT_EQ(c.user + c.corp + c.planet + c.port + c.sector + c.ship, 0);
}

// Code 63 is not one of the two codes skipped during record reads, so it falls through to the last
// rule, which prints and ends.
TEST_F(FreeSlotsTest, SectorNumberBelowZeroEndsTheRunWithCode63) {
  testing::WriteChangeFile(Path("ZMSECT.WHT"), {Bytes(kSectorChangeLength).I16(0, -2)});
  Counts().sector = 1;
  std::string name = "ZMSECT.WHT";
  EXPECT_THROW(ApplyChangeFile(name), RunEnded);
  EXPECT_EQ(Screen::Get().RowText(1), "unexpected Error:  63 at line:  205");
}

}  // namespace
}  // namespace kavro::hubup1
