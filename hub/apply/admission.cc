#include "hub/apply/admission.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "hub/apply/free_slots.h"
#include "hub/apply/hubup1_state.h"
#include "hub/apply/news_lines.h"
#include "lib/gamedata/exchange_files.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/number_text.h"
#include "lib/gamedata/records.h"
#include "platform/clock.h"

namespace kavro::hubup1 {

namespace {

constexpr float kDayCountStart = 2922;
// Entry k - 1 belongs to month k. December's entry is not added, since no month of a valid date is
// greater than 12.
constexpr std::array<int, 12> kMonthLengths = {31, 28, 30, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr float kLastCountedYear = 1996;
constexpr float kDaysPerYear = 365;
constexpr float kDaysBeforeYearOne = 728540;  // 365 x 1996
constexpr size_t kLongestNameLine = 255;      // what a length byte can hold
constexpr char kPad = ' ';

// Values a new player's records start with.
constexpr size_t kUserWord86 = 86;
constexpr size_t kUserWord88 = 88;
constexpr int16_t kStartWord88 = 100;
constexpr size_t kUserFloat1363 = 1363;
constexpr size_t kUserByte1398 = 1398;
constexpr size_t kUserByte1399 = 1399;
constexpr size_t kUserWord1401 = 1401;
constexpr size_t kUserByte1404 = 1404;
constexpr size_t kUserConfigCopy = 1420;
constexpr size_t kShipCount93 = 93;
constexpr size_t kShipByte97 = 97;
constexpr size_t kShipByte112 = 112;

// A length byte, the line, cut or blank-filled to the field's width. Code 5
// when the line is too long for its length byte.
bool NameBytes(const std::string& line, size_t width, std::string& field) {
  // Checked before the cast below, which would turn a length of 256 into 0.
  if (line.size() > kLongestNameLine) {
    Raise(kIllegalFunctionCall);
    return false;
  }
  // With a width of 42, "Tom" becomes the byte 3, the three letters and 38 blanks. A line of 45
  // letters keeps 45 in its length byte although 41 letters remain.
  field = std::string(1, static_cast<char>(line.size())) + line;
  field.resize(width, kPad);
  return true;
}

void WriteNoSlotLine(const std::string& line) {
  // The log line goes first, because Raise normally does not come back. The step scope opens after
  // it, so the failure is raised under kStepNoFreeSlot and the log write is not.
  OpenDailyLogAndWrite(&line);
  StepScope scope(kStepNoFreeSlot);
  Raise(kNoFreeSlot);
}

// Changes the record already in Game().user; bytes not set here keep what the slot held. If
// NameBytes fails and the failure is skipped, the old name field stays as well.
void BuildUserRecord(const std::string& name, const std::string& second_name, float ship) {
  UserRecord& user = Game().user;
  std::string field;
  if (NameBytes(name, UserRecord::kNameWidth, field)) {
    user.SetText(UserRecord::kName, UserRecord::kNameWidth, field);
  }
  if (NameBytes(second_name, UserRecord::kSecondNameWidth, field)) {
    user.SetText(UserRecord::kSecondName, UserRecord::kSecondNameWidth, field);
  }
  float day = 0;
  DayNumberToday(day);
  // The cast cannot overflow, since DayNumberOf stops at 32767.
  user.SetI16(UserRecord::kDayNumber, static_cast<int16_t>(std::nearbyint(day)));
  user.SetI16(kUserWord86, 0);
  user.SetI16(kUserWord88, kStartWord88);
  user.SetF64(kUserFloat1363, 0.0);
  user.SetU8(kUserByte1398, 1);
  user.SetU8(kUserByte1399, 1);
  user.SetI16(kUserWord1401, 1);
  user.SetU8(kUserByte1404, 0);
  user.SetU8(UserRecord::kInUse, 1);
  user.SetI16(UserRecord::kShipNumber, static_cast<int16_t>(std::nearbyint(ship)));
  const GameConfigRecord& config = Game().config;
  for (size_t k = 0; k < GameConfigRecord::kNewUserBytesWidth; ++k) {
    user.SetU8(kUserConfigCopy + k, config.U8(GameConfigRecord::kNewUserBytes + k));
  }
}

// Must follow BuildUserRecord for the same player, as both name fields are copied from the user
// buffer with their length bytes. The home site has no length byte and is cut or blank-filled to
// three characters: "B1" becomes "B1 " and "B0123" becomes "B01".
void BuildUserIORecord(const std::string& home_site) {
  UserIORecord& io = Game().user_io;
  const UserRecord& user = Game().user;
  std::copy_n(user.bytes.begin() + UserRecord::kName, UserRecord::kNameWidth,
              io.bytes.begin() + UserIORecord::kName);
  std::copy_n(user.bytes.begin() + UserRecord::kSecondName, UserRecord::kSecondNameWidth,
              io.bytes.begin() + UserIORecord::kSecondName);
  std::string site = home_site;
  site.resize(UserIORecord::kHomeSiteIdWidth, kPad);
  for (size_t k = 0; k < UserIORecord::kHomeSiteIdWidth; ++k) {
    io.SetU8(UserIORecord::kHomeSiteId + k, static_cast<uint8_t>(site[k]));
  }
}

// Stores the user number as owner, the counterpart of the ship number in the user record; the two
// must name each other.
void BuildShipRecord(float user_number) {
  ShipRecord& ship = Game().ship;
  const GameConfigRecord& config = Game().config;
  ship.SetU8(ShipRecord::kInUse, 1);
  // The signed 16-bit word is widened with its sign, so -10 stays -10.
  ship.SetI32(kShipCount93, config.I16(GameConfigRecord::kNewShipWord));
  ship.SetU8(kShipByte97, config.U8(GameConfigRecord::kNewShipByte));
  ship.SetI16(ShipRecord::kOwnerUser, static_cast<int16_t>(std::nearbyint(user_number)));
  ship.SetU8(kShipByte112, 1);
}

}  // namespace

// Reads month, day and year at fixed positions. For 03-01-1997: 2922 + 31 + 28 for the months
// before, + 1 for the day, + 365 for the year, gives 3347.
float DayNumberOf(std::string_view date) {
  const float month = static_cast<float>(ParseNumberText(date.substr(0, 2)));
  const float day = static_cast<float>(ParseNumberText(date.substr(3, 2)));
  const float year = static_cast<float>(ParseNumberText(date.substr(6, 4)));
  float count = kDayCountStart;
  for (size_t k = 1; k <= kMonthLengths.size(); ++k) {
    if (month > static_cast<float>(k)) count += static_cast<float>(kMonthLengths[k - 1]);
  }
  count += day;
  // Years up to 1996 add nothing, so 06-15-1990 and 06-15-1996 get the same number.
  if (year > kLastCountedYear) count += kDaysPerYear * year - kDaysBeforeYearOne;
  // From October 2077 on the count no longer fits the user record's day
  // word; the last day it can hold stands for every later one.
  if (count > kLargestDayNumber) count = kLargestDayNumber;
  return count;
}

void DayNumberToday(float& day_number) {
  StepScope scope(kStepScanStatements);
  day_number = DayNumberOf(DateText());
}

void WriteUserIO(float n) {
  StepScope scope(kStepRecordWrites);
  CloseFile(kRecordChannel);
  if (!OpenFile(kUserIOWriteName, kRecordChannel, FileMode::kRandom,
                static_cast<int>(kUserIORecordLength))) {
    return;
  }
  PutRecord(kRecordChannel, RoundToRecordNumber(static_cast<double>(n) + 1.0),
            Game().user_io.data(), kUserIORecordLength);
}

void AdmitNewUsers() {
  {
    StepScope scope(kStepRecordReads);
    State().stage_flag = kStageAdmission;
    ScanUnusedRecords();
    CloseFile(kNewUserChannel);
    OpenFile(kNewPlayersFileName, kNewUserChannel, FileMode::kInput);
    CloseFile(kSlotListChannel);
    OpenFile(kUserSlotList, kSlotListChannel, FileMode::kInput);
    CloseFile(kShipSlotChannel);
    OpenFile(kShipSlotList, kShipSlotChannel, FileMode::kInput);
  }
  StepScope scope(kStepAdmissionLoop);
  for (;;) {
    std::string name, second_name, home_site;
    if (!ReadLine(kNewUserChannel, name) || !ReadLine(kNewUserChannel, second_name) ||
        !ReadLine(kNewUserChannel, home_site)) {
      return;  // only when the failure was skipped: there is no entry to admit
    }
    float user_number = 0;
    float ship_number = 0;
    if (!ReadNumber(kSlotListChannel, user_number)) return;
    if (user_number == kEndOfSlots) {
      WriteNoSlotLine(UserNoSlotLine(name));
      return;
    }
    if (!ReadNumber(kShipSlotChannel, ship_number)) return;
    if (ship_number == kEndOfSlots) {
      WriteNoSlotLine(std::string(kShipShortageLine));
      return;
    }
    ReadUnderStep(ReadUserRecord, user_number);
    BuildUserRecord(name, second_name, ship_number);
    WriteUnderStep(WriteUserRecord, user_number);
    {
      StepScope read(kStepRecordReads);
      ReadUserIO(user_number);
    }
    BuildUserIORecord(home_site);
    WriteUserIO(user_number);
    ReadUnderStep(ReadShipRecord, ship_number);
    BuildShipRecord(user_number);
    WriteUnderStep(WriteShipRecord, ship_number);
  }
}

}  // namespace kavro::hubup1
