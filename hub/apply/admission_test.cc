#include "hub/apply/admission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/apply/hub_stage1.h"
#include "hub/apply/hub_world_testutil.h"
#include "hub/apply/hubup1_state.h"
#include "hub/apply/news_lines.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "tests/testutil.h"

namespace kavro::hubup1 {
namespace {

using testing::Bytes;
using testing::GetEntity;
using testing::GetI16;
using testing::GetI32;
using testing::GetU8;
using testing::PutEntity;

// February 29 and March 1 of 1996 share 2982: 2922 + 31 + 29 equals 2922 + 31 + 28 + 1. March 31
// and April 1 share 3012 because March counts as 30 days.
TEST(DayNumber, CountsMarchAs30DaysAndNoLeapDays) {
  struct Case { const char* date; float day; };
  for (const Case& c : std::vector<Case>{
           {"01-01-1996", 2923}, {"12-21-1995", 3276}, {"02-29-1996", 2982}, {"03-01-1996", 2982},
           {"03-31-1996", 3012}, {"04-01-1996", 3012}, {"12-31-1996", 3286}, {"03-01-1997", 3347},
           {"12-31-1997", 3651}, {"01-01-1998", 3653}, {"06-15-1990", 3087}, {"06-15-1996", 3087},
           {"10-08-2077", 32767}, {"12-31-2026", 14236}}) {
    EXPECT_EQ(DayNumberOf(c.date), c.day) << c.date;
  }
}

// From 9 October 2077 on the count no longer fits the user record's word:
// the last day it can hold stands for every later one.
TEST(DayNumber, DaysPastTheWordAreHeldAt32767) {
  // The first date is the boundary: without the limit it would give 32768, one more than the word
  // holds.
  for (const char* date : {"10-09-2077", "01-01-2078", "12-31-2999"}) {
    EXPECT_EQ(DayNumberOf(date), kLargestDayNumber) << date;
  }
}

class AdmitTest : public testing::GameDirTest {
 protected:
  AdmitTest() {
    ResetHubStage1();
    Screen::Get().SetOutput(ScreenOutput::kNone);
    Screen::Get().Reset();
    testing::WriteGameConfig(dir_.path(), {.users = 10, .ships = 10});
    std::string config = Read("ZMCFIG.DAT");
    config.replace(138, 2, std::string(reinterpret_cast<const char*>("\xF6\xFF"), 2));  // -10
    config.replace(140, 6, "ABCDEF");
    config[146] = 'g';
    testing::WriteFileBytes(Path("ZMCFIG.DAT"), config);
    testing::TouchGameFiles(dir_.path());
    ReadGameConfig();
    Runtime::Get().InstallRules(UnexpectedErrorHandler());
  }
  // Every user and ship slot in use but the ones named.
  void FreeSlots(const std::vector<int>& users, const std::vector<int>& ships) {
    for (int n = 1; n <= 10; ++n) {
      Bytes user(kUserRecordLength);
      user.U8(UserRecord::kInUse, 1).U8(700, n);
      Bytes ship(kShipRecordLength);
      ship.U8(ShipRecord::kInUse, 1).U8(150, n);
      PutEntity(Path("ZMUSER.DAT"), kUserRecordLength, n, user);
      PutEntity(Path("ZMSHIP.DAT"), kShipRecordLength, n, ship);
    }
    for (int n : users) {
      PutEntity(Path("ZMUSER.DAT"), kUserRecordLength, n, Bytes(kUserRecordLength).U8(700, n).I16(86, 9));
    }
    for (int n : ships) PutEntity(Path("ZMSHIP.DAT"), kShipRecordLength, n, Bytes(kShipRecordLength).U8(150, n));
  }
  // Runs the admission: true when it ended by the hand-over.
  bool Admit() {
    try {
      AdmitNewUsers();
    } catch (const ResumeAt& resume) {
      CloseAllFiles();
      return resume.step == kStepHandOver && State().stage_flag == 0;
    }
    return false;
  }
  std::string User(int n) { return GetEntity(Path("ZMUSER.DAT"), kUserRecordLength, n); }
  std::string Ship(int n) { return GetEntity(Path("ZMSHIP.DAT"), kShipRecordLength, n); }
  std::string UserIO(int n) { return GetEntity(Path("User.IO"), kUserIORecordLength, n); }
};

TEST_F(AdmitTest, PlayersGetUserUserIOAndShipRecords) {
  FreeSlots({5, 8}, {3, 4});
  testing::WriteFileBytes(Path("User.IO"), "");
  PutEntity(Path("User.IO"), kUserIORecordLength, 5, Bytes(kUserIORecordLength).Text(87, "keepme"));
  const std::string long_name(45, 'n');
  Write("NEWUSER.IO", "Tom\r\n\r\nB1\r\n" + long_name + "\r\nSmith\r\nB0123\r\n");
  EXPECT_TRUE(Admit());

  const std::string tom = User(5);
  EXPECT_EQ(tom.substr(0, 42), "\3Tom" + std::string(38, ' '));
  EXPECT_EQ(tom.substr(42, 42), std::string(1, '\0') + std::string(41, ' '));
  EXPECT_EQ(GetI16(tom, 84), static_cast<int16_t>(DayNumberOf(DateText())));
  EXPECT_EQ(GetI16(tom, 86), 0);
  EXPECT_EQ(GetI16(tom, 88), 100);
  EXPECT_EQ(GetU8(tom, 1398), 1);
  EXPECT_EQ(GetU8(tom, 1399), 1);
  EXPECT_EQ(GetI16(tom, 1401), 1);
  EXPECT_EQ(GetU8(tom, UserRecord::kInUse), 1);
  EXPECT_EQ(GetI16(tom, UserRecord::kShipNumber), 3);
  EXPECT_EQ(tom.substr(1420, 6), "ABCDEF");
  EXPECT_EQ(GetU8(tom, 700), 5);  // what the slot held stays
  const std::string tom_io = UserIO(5);
  EXPECT_EQ(tom_io.substr(0, 84), tom.substr(0, 84));
  EXPECT_EQ(tom_io.substr(84, 3), "B1 ");
  EXPECT_EQ(tom_io.substr(87, 6), "keepme");
  const std::string ship3 = Ship(3);
  EXPECT_EQ(GetU8(ship3, ShipRecord::kInUse), 1);
  EXPECT_EQ(GetI32(ship3, 93), -10);
  EXPECT_EQ(GetU8(ship3, 97), 'g');
  EXPECT_EQ(GetI16(ship3, ShipRecord::kOwnerUser), 5);
  EXPECT_EQ(GetU8(ship3, 112), 1);
  EXPECT_EQ(GetU8(ship3, 150), 3);

  const std::string second = User(8);
  EXPECT_EQ(GetU8(second, 0), 45);  // the length byte counts the whole line
  EXPECT_EQ(second.substr(1, 41), std::string(41, 'n'));
  EXPECT_EQ(UserIO(8).substr(84, 3), "B01");
  EXPECT_EQ(GetI16(Ship(4), ShipRecord::kOwnerUser), 8);
  EXPECT_FALSE(Exists(kDailyLogFileName));
}

TEST_F(AdmitTest, NoShipSlotWritesTheShortageLineAndLeavesTheUserSlotFree) {
  FreeSlots({5, 8}, {3});
  Write("NEWUSER.IO", "Ann\r\nA\r\nB1\r\nBob\r\nB\r\nB2\r\nCy\r\nC\r\nB3\r\n");
  EXPECT_TRUE(Admit());
  EXPECT_EQ(GetU8(User(5), UserRecord::kInUse), 1);
  EXPECT_EQ(GetU8(User(8), UserRecord::kInUse), 0);
  EXPECT_EQ(Read(kDailyLogFileName), "~5 There is a shortge of Federation ship supplies!  \r\n");
}

TEST_F(AdmitTest, NoUserSlotNamesTheRefusedPlayer) {
  FreeSlots({}, {3});
  Write("NEWUSER.IO", "Ann\r\nA\r\nB1\r\nBob\r\nB\r\nB2\r\n");
  const std::string users = Read("ZMUSER.DAT");
  EXPECT_TRUE(Admit());
  EXPECT_EQ(Read(kDailyLogFileName),
            "~5Ann~5 was ~6erased~5 because of a shortage of Player slots!~6 Please inform the KAVRO "
            "Cordinator.\r\n");
  EXPECT_EQ(Read("ZMUSER.DAT"), users);
  EXPECT_EQ(GetU8(Ship(3), ShipRecord::kInUse), 0);
}

TEST_F(AdmitTest, IncompleteLastEntryAndMissingFileHandOver) {
  FreeSlots({5, 8}, {3, 4});
  Write("NEWUSER.IO", "Ann\r\nA\r\nB1\r\nBob\r\n");
  EXPECT_TRUE(Admit());
  EXPECT_EQ(GetU8(User(5), UserRecord::kInUse), 1);
  EXPECT_EQ(GetU8(User(8), UserRecord::kInUse), 0);
  EXPECT_EQ(GetU8(Ship(4), ShipRecord::kInUse), 0);
  // Without NEWUSER.IO nobody is admitted; the lists are written anew.
  DeleteFiles("NEWUSER.IO");
  State().stage_flag = 0;
  EXPECT_TRUE(Admit());
  EXPECT_EQ(Read("ZMUSER.TMP"), " 8 \r\n-1\r\n");
  EXPECT_EQ(Read("ZMSHIP.TMP"), " 4 \r\n-1\r\n");
}

}  // namespace
}  // namespace kavro::hubup1
