// NODEUP1's own settings reader: all 31 items of KAVRO.NFO, and on a first
// day (item 2 "YES") the marker file Firstday and KAVRO.NFO written back
// with item 2 "NO".
#ifndef KAVRO_NODE_COLLECT_FIRST_DAY_H_
#define KAVRO_NODE_COLLECT_FIRST_DAY_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/gamedata/net_config.h"

namespace kavro::nodeup1 {

inline constexpr std::string_view kFirstDayMarker = "Firstday";
inline constexpr std::string_view kFirstDayMarkerToDelete = "firstday";
inline constexpr std::string_view kFirstDayYes = "YES";
inline constexpr std::string_view kFirstDayNo = "NO";
constexpr int kFirstDayMarkerChannel = 5;

// Items 13..31, kept only to be written back on a first day (held in
// Nodeup1State, nodeup1_state.h).
using LaterNetItems = std::array<std::string, kNetConfigItemCount - kNetConfigKeptItems>;

// Items 1..12 into Settings(), 13..31 into State().later_settings; then the
// first-day step. Failures go to the caller's rules.
void ReadNetConfigFirstDay();

// The lines that write `items` back so that the item reader gives the same
// items again: each as it is where it reads back unchanged, else in double
// quotes (an empty item at the end, a comma, a CR, leading or trailing
// blanks), or after a tab where it starts with a double quote of its own.
std::vector<std::string> ItemsAsLines(const std::vector<std::string>& items);

}  // namespace kavro::nodeup1

#endif  // KAVRO_NODE_COLLECT_FIRST_DAY_H_
