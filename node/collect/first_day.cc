#include "node/collect/first_day.h"

#include "lib/gamedata/files.h"
#include "node/collect/nodeup1_state.h"

namespace kavro::nodeup1 {

namespace {

constexpr char kQuote = '"';
constexpr char kBlank = ' ';
constexpr char kTab = '\t';

std::string& ItemSlot(int item) {
  return item <= kNetConfigKeptItems ? Settings().Item(item)
                                     : State().later_settings[item - kNetConfigKeptItems - 1];
}

void RewriteSettings() {
  std::vector<std::string> items;
  for (int item = 1; item <= kNetConfigItemCount; ++item) items.push_back(ItemSlot(item));
  CloseFile(kNetConfigChannel);
  if (!OpenFile(kNetConfigFileName, kNetConfigChannel, FileMode::kOutput)) return;
  for (const std::string& line : ItemsAsLines(items)) WriteText(kNetConfigChannel, line);
  CloseFile(kNetConfigChannel);
}

// The reader skips blanks and line ends in search of an item and fails when
// nothing else is left, so a line without any other character only reads as
// an item where a later line holds one.
bool HasItemCharacter(const std::string& line) {
  return line.find_first_not_of(" \r\n") != std::string::npos;
}

std::string ItemAsLine(const std::string& item, bool text_follows) {
  // The reader never gives an item that holds a quote and needs quotes (a
  // quoted item ends at its quote, a bare one at a comma and loses its
  // blanks), so a quote inside stays bare. A quote in front would open a
  // quoted item; a tab before it, which the reader drops, keeps it bare.
  if (!item.empty() && item.front() == kQuote) return kTab + item;
  if (item.find(kQuote) != std::string::npos) return item;
  // A comma or CR would split the item; leading blanks or tabs and trailing
  // blanks would be trimmed.
  const bool splits = item.find_first_of(",\r") != std::string::npos;
  const bool trimmed =
      !item.empty() && (item.front() == kBlank || item.front() == kTab || item.back() == kBlank);
  const bool lost = !text_follows && !HasItemCharacter(item);
  if (splits || trimmed || lost) return kQuote + item + kQuote;
  return item;
}

}  // namespace

std::vector<std::string> ItemsAsLines(const std::vector<std::string>& items) {
  std::vector<std::string> lines(items.size());
  bool text_follows = false;
  for (size_t i = items.size(); i-- > 0;) {
    lines[i] = ItemAsLine(items[i], text_follows);
    text_follows = text_follows || HasItemCharacter(lines[i]);
  }
  return lines;
}

void ReadNetConfigFirstDay() {
  CloseAllFiles();
  CloseFile(kNetConfigChannel);
  if (!OpenFile(kNetConfigFileName, kNetConfigChannel, FileMode::kInput)) return;
  for (int item = 1; item <= kNetConfigItemCount; ++item) {
    ReadItem(kNetConfigChannel, ItemSlot(item));
  }
  CloseFile(kNetConfigChannel);

  if (OpenFile(kFirstDayMarker, kFirstDayMarkerChannel, FileMode::kOutput)) {
    CloseFile(kFirstDayMarkerChannel);
  }
  if (Settings().FirstDayFlag() != kFirstDayYes) {
    DeleteFiles(kFirstDayMarkerToDelete);
    return;
  }
  Settings().Item(kFirstDayFlagItem) = std::string(kFirstDayNo);
  RewriteSettings();
}

}  // namespace kavro::nodeup1
