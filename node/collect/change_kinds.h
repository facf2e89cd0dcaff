// The six kinds of change record as the node's scan and writer meet them:
// in scan order, with their files, their field tables (the change-record
// layout, lib/gamedata/change_records.h), the rule that sets RecordNumber
// and the scan's screen.
#ifndef KAVRO_NODE_COLLECT_CHANGE_KINDS_H_
#define KAVRO_NODE_COLLECT_CHANGE_KINDS_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "lib/gamedata/change_records.h"
#include "lib/gamedata/records.h"

namespace kavro::nodeup1 {

// The six kinds, in scan order.
enum class ChangeKind { kUser, kShip, kSector, kPort, kPlanet, kCorp };
constexpr int kChangeKindCount = 6;

// How RecordNumber is set.
enum class NumberRule {
  kAlwaysN,      // users, sectors
  kZeroWhenFree, // ships, planets, corps: 0 when the baseline's marker byte is 0
  kNWhenInUse,   // ports: n only when the baseline's marker byte is exactly 1
};

// Everything the scan and the writer need to know about one kind.
struct ChangeKindInfo {
  ChangeKind kind;
  std::string_view change_file;   // as the writer compares it, upper case
  size_t game_record_length;
  size_t change_record_length;
  std::span<const ChangeField> fields;
  NumberRule number_rule;
  size_t marker_offset;           // baseline byte the number rule tests
  // The scan's screen.
  int row;
  std::string_view label;
  std::string_view progress;
};

inline constexpr ChangeKindInfo kChangeKinds[kChangeKindCount] = {
    {ChangeKind::kUser, kUserChangeFile, kUserRecordLength, kUserChangeLength, kUserChangeFields,
     NumberRule::kAlwaysN, 0, 2, " Updateing User Records.", "Updateing User:"},
    {ChangeKind::kShip, kShipChangeFile, kShipRecordLength, kShipChangeLength, kShipChangeFields,
     NumberRule::kZeroWhenFree, ShipRecord::kInUse, 3, " Updateing Ship Records.", "Updateing Ship:"},
    {ChangeKind::kSector, kSectorChangeFile, kSectorRecordLength, kSectorChangeLength, kSectorChangeFields,
     NumberRule::kAlwaysN, 0, 4, " Updateing Sector Records.", "Updateing Sector:"},
    {ChangeKind::kPort, kPortChangeFile, kPortRecordLength, kPortChangeLength, kPortChangeFields,
     NumberRule::kNWhenInUse, PortRecord::kInUse, 5, " Updateing Port Records.", "Updateing Port:"},
    {ChangeKind::kPlanet, kPlanetChangeFile, kPlanetRecordLength, kPlanetChangeLength, kPlanetChangeFields,
     NumberRule::kZeroWhenFree, PlanetRecord::kInUse, 6, " Updateing Planet Records.", "Updateing Planet:"},
    {ChangeKind::kCorp, kCorpChangeFile, kCorpRecordLength, kCorpChangeLength, kCorpChangeFields,
     NumberRule::kZeroWhenFree, CorpRecord::kInUse, 7, " Updateing Corp Records.", "Updateing Corp:"},
};

inline const ChangeKindInfo& KindInfo(ChangeKind kind) { return kChangeKinds[static_cast<int>(kind)]; }

}  // namespace kavro::nodeup1

#endif  // KAVRO_NODE_COLLECT_CHANGE_KINDS_H_
