// The change records HUBUP1 reads from a node's .WHT files: their layout is
// lib/gamedata/change_records.h; the rule tables (kind_rules.cc) say how the
// hub applies each field. Only the fields the hub alone names are here.
#ifndef KAVRO_HUB_APPLY_CHANGE_LAYOUT_H_
#define KAVRO_HUB_APPLY_CHANGE_LAYOUT_H_

#include <cstddef>

#include "lib/gamedata/change_records.h"

namespace kavro {

namespace planet_change {
constexpr size_t kShownFirst = 128;   // printed for a new planet
constexpr size_t kShownSecond = 123;  // printed after it
}  // namespace planet_change

}  // namespace kavro

#endif  // KAVRO_HUB_APPLY_CHANGE_LAYOUT_H_
