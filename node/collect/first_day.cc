#include "node/collect/first_day.h"

#include "lib/gamedata/files.h"

namespace kavro {

LaterNetItems& LaterSettings() {
  static LaterNetItems items;
  return items;
}

namespace {

std::string& ItemSlot(int item) {
  return item <= kNetConfigKeptItems ? Settings().Item(item)
                                     : LaterSettings()[item - kNetConfigKeptItems - 1];
}

void RewriteSettings() {
  CloseFile(kNetConfigChannel);
  if (!OpenFile(kNetConfigFileName, kNetConfigChannel, FileMode::kOutput)) return;
  for (int item = 1; item <= kNetConfigItemCount; ++item) {
    WriteText(kNetConfigChannel, ItemAsLine(ItemSlot(item)));
  }
  CloseFile(kNetConfigChannel);
}

}  // namespace

std::string ItemAsLine(const std::string& item) {
  // A comma or CR would split the item, leading blanks or tabs and trailing
  // blanks would be trimmed. Quotes cannot stand inside a quoted item, so an
  // item holding one stays bare.
  const bool splits = item.find_first_of(",\r") != std::string::npos;
  const bool trimmed =
      !item.empty() && (item.front() == ' ' || item.front() == '\t' || item.back() == ' ');
  if ((splits || trimmed) && item.find('"') == std::string::npos) return "\"" + item + "\"";
  return item;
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

}  // namespace kavro
