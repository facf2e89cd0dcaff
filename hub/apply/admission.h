// New-player admission: every entry of NEWUSER.IO (three whole lines: name,
// second name, home site) gets the next free user slot and the next free
// ship slot, a user record, a User.IO record and a ship record.
#ifndef KAVRO_HUB_APPLY_ADMISSION_H_
#define KAVRO_HUB_APPLY_ADMISSION_H_

#include <string>
#include <string_view>

namespace kavro::hubup1 {

inline constexpr std::string_view kUserIOWriteName = "user.io";
constexpr int kNewUserChannel = 5;
constexpr int kShipSlotChannel = 3;
constexpr int kStageAdmission = 2;  // State().stage_flag while the admission runs
constexpr int kStepAdmissionLoop = 220;
constexpr int kStepNoFreeSlot = 206;

// The largest day number a user record holds; later days are held there.
constexpr float kLargestDayNumber = 32767;

// Never returns normally: it ends by a failure (the end of NEWUSER.IO, a
// missing NEWUSER.IO, code 206 when a list runs out) that the rules turn
// into the hand-over.
void AdmitNewUsers();

// Today's day count: 2922, plus the month lengths 31 28 30 30 31 30 31 31 30
// 31 30 31 of the months before this one (no leap days), plus the day, plus
// 365 for each year after 1996.
void DayNumberToday(float& day_number);
// The same count for a date text "MM-DD-YYYY".
float DayNumberOf(std::string_view date_text);

// Game().user_io as record n + 1 of User.IO.
void WriteUserIO(float n);

}  // namespace kavro::hubup1

#endif  // KAVRO_HUB_APPLY_ADMISSION_H_
