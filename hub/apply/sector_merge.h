// How a node's sector forces and mines meet the hub's: the same owner's
// counts add up; two owners settle their conflict, with a news line.
#ifndef KAVRO_HUB_APPLY_SECTOR_MERGE_H_
#define KAVRO_HUB_APPLY_SECTOR_MERGE_H_

#include <cstdint>

#include "lib/gamedata/records.h"

namespace kavro::hubup1 {

constexpr int32_t kForceCeiling = 50000;
constexpr int kStepMinesRule = 50;

// Both work on the sector change record `change` and the hub's record;
// `sector` is the number the news lines name.
void ForcesRule(const uint8_t* change, SectorRecord& hub, int sector);
void MinesRule(const uint8_t* change, SectorRecord& hub, int sector);

}  // namespace kavro::hubup1

#endif  // KAVRO_HUB_APPLY_SECTOR_MERGE_H_
