// The news lines HUBUP1 appends to the game's daily log ZMOPENG.DAT. "~" and
// a digit are the game's colour codes, written as they stand.
#ifndef KAVRO_HUB_APPLY_NEWS_LINES_H_
#define KAVRO_HUB_APPLY_NEWS_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/gamedata/exchange_files.h"

namespace kavro::hubup1 {

constexpr int kNewsChannel = 2;

// The no-slot lines, one per kind that takes free slots.
std::string PortNoSlotLine(std::string_view name);
std::string PlanetNoSlotLine(std::string_view name);
std::string ShipNoSlotLine(std::string_view name);
std::string CorpNoSlotLine(std::string_view name);
std::string UserNoSlotLine(std::string_view name);  // also the admission's refusal line
std::string RiotLine(int sector);
std::string MinesLine(int sector);
inline constexpr std::string_view kShipShortageLine =
    "~5 There is a shortge of Federation ship supplies!  ";

// Closes channel 2 and opens the daily log on it for appending (created when
// missing); writes `line` with CR LF when given. The log stays open.
void OpenDailyLogAndWrite(const std::string* line);

// A length-prefixed name field: the length byte, then that many bytes, or
// the rest of the field when the length byte is larger.
std::string NameField(const uint8_t* field, size_t width);

}  // namespace kavro::hubup1

#endif  // KAVRO_HUB_APPLY_NEWS_LINES_H_
