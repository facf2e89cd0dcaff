#include "hub/apply/news_lines.h"

#include "lib/gamedata/files.h"
#include "lib/gamedata/number_text.h"

namespace kavro::hubup1 {

namespace {

constexpr std::string_view kDestroyedTail =
    "~5 was ~6destroyed~5 by collision with a Navigational Hazard!";

}  // namespace

std::string PortNoSlotLine(std::string_view name) {
  return "~5The Star Port ~3" + std::string(name) + std::string(kDestroyedTail);
}

std::string PlanetNoSlotLine(std::string_view name) {
  return "~5The Planet ~3" + std::string(name) + std::string(kDestroyedTail);
}

std::string ShipNoSlotLine(std::string_view name) {
  return "~5The Ship ~3" + std::string(name) + std::string(kDestroyedTail);
}

std::string CorpNoSlotLine(std::string_view name) {
  return "~5The CORP ~3" + std::string(name) + "~5 went BANKRUPT!";
}

std::string UserNoSlotLine(std::string_view name) {
  return "~5" + std::string(name) +
         "~5 was ~6erased~5 because of a shortage of Player slots!~6 Please inform the KAVRO "
         "Cordinator.";
}

std::string RiotLine(int sector) {
  return "~5A ~6RIOT~5 in sector ~2" + WholeText(sector) + "~5 came to an END today!";
}

std::string MinesLine(int sector) {
  return "~5Somes ~6MINES~5 in sector ~2" + WholeText(sector) + "~5 collided!";
}

void OpenDailyLogAndWrite(const std::string* line) {
  CloseFile(kNewsChannel);
  if (!OpenFile(kDailyLogFileName, kNewsChannel, FileMode::kAppend)) return;
  if (line != nullptr) WriteText(kNewsChannel, *line);
}

std::string NameField(const uint8_t* field, size_t width) {
  size_t length = field[0];
  // The width includes the length byte: a field of width 26 holds 25 characters, so a length byte
  // of 200 is cut to 25. The width must be at least 1, because the subtraction is unsigned.
  if (length > width - 1) length = width - 1;
  return std::string(reinterpret_cast<const char*>(field + 1), length);
}

}  // namespace kavro::hubup1
