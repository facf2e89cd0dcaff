// The free-slot lists and the change counts.
//
// A free-slot list (ZMCORP.TMP, ZMUSER.TMP, ZMPORT.TMP, ZMPLAN.TMP,
// ZMSHIP.TMP) is a text file of the kind's free entity numbers in ascending
// order, one number item per line (" 7 " CR LF), then the line "-1". A slot
// is free when the record's in-use byte is 0 (for a corporation: the length
// byte of its name). Sectors have no list.
#ifndef KAVRO_HUB_APPLY_FREE_SLOTS_H_
#define KAVRO_HUB_APPLY_FREE_SLOTS_H_

#include <string_view>

namespace kavro::hubup1 {

inline constexpr std::string_view kCorpSlotList = "ZMCORP.TMP";
inline constexpr std::string_view kUserSlotList = "ZMUSER.TMP";
inline constexpr std::string_view kPortSlotList = "ZMPORT.TMP";
inline constexpr std::string_view kPlanetSlotList = "ZMPLAN.TMP";
inline constexpr std::string_view kShipSlotList = "ZMSHIP.TMP";
constexpr float kEndOfSlots = -1;  // the last number of every list

constexpr int kSlotListChannel = 2;
constexpr int kStepScanStatements = 1010;  // the scan's own statements
constexpr int kStepRecordReads = 205;      // inside any game-record read
constexpr int kStepRecordWrites = 206;     // inside any game-record write

// Rewrites the five lists from the live game files; status row 2.
void ScanUnusedRecords();

// Reads Rlength.DAT into the six change counts; status row 3, the cursor left
// right after its block character.
void LoadChangeCounts();

// The game-record reads and writes of the library under HUBUP1's steps.
using RecordAccess = void (*)(float, std::string_view);
void ReadUnderStep(RecordAccess read, float n);
void WriteUnderStep(RecordAccess write, float n);

}  // namespace kavro::hubup1

#endif  // KAVRO_HUB_APPLY_FREE_SLOTS_H_
