// ApplyChangeFile: one of a node's change files applied to the hub's live
// game file of the same kind. Each record updates the entity it names, or
// places a new entity into the kind's next free slot; when the free-slot
// list runs out, one no-slot news line is written and no later record of
// that file is applied. Sectors are never created: every sector record
// names its sector.
#ifndef KAVRO_HUB_APPLY_APPLY_CHANGE_FILE_H_
#define KAVRO_HUB_APPLY_APPLY_CHANGE_FILE_H_

#include <string>

#include "lib/gamedata/change_records.h"

namespace kavro::hubup1 {

constexpr int kChangeFileChannel = 3;

// The steps under which each block's own statements fail.
constexpr int kStepApplyHead = 1010;  // the upper-casing, and the whole port block
constexpr int kStepSectorBlock = 200;
constexpr int kStepPlanetBlock = 201;
constexpr int kStepCorpBlock = 202;
constexpr int kStepUserBlock = 203;
constexpr int kStepUserCopies = 210;
constexpr int kStepUserMarks = 211;
constexpr int kStepUserNext = 212;
constexpr int kStepUserSums = 214;
constexpr int kStepShipBlock = 213;

// Upper-cases `file_name` in place, then applies the file when it names one
// of the six kinds; any other name does nothing.
//
// Only whole records inside the file are applied: a file shorter than its
// count (a package cut short) ends the loop at its end instead of reading
// zero records that would create things nobody made. A sector record naming
// sector 0, which is no sector, is passed over, and a new port reported in
// no sector (sector 0) is created without touching the sector file.
void ApplyChangeFile(std::string& file_name);

}  // namespace kavro::hubup1

#endif  // KAVRO_HUB_APPLY_APPLY_CHANGE_FILE_H_
