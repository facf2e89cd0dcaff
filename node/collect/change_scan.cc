#include "node/collect/change_scan.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/number_text.h"
#include "node/collect/change_writer.h"
#include "node/collect/nodeup1_state.h"
#include "node/collect/record_window.h"
#include "platform/screen.h"

namespace kavro::nodeup1 {

namespace {

const std::string& BlockText() {
  static const std::string block(1, static_cast<char>(kBlockCharacter));
  return block;
}

void DrawBlock(int row, int colour) {
  Screen& screen = Screen::Get();
  screen.Locate(row, 1);
  screen.Color(colour);
  screen.Print(BlockText(), false);
}

// The label has no Locate of its own: it follows the block, whose print leaves the cursor in
// column 2.
void StartPassOnScreen(const ChangeKindInfo* previous, const ChangeKindInfo& info) {
  if (previous != nullptr) DrawBlock(previous->row, kDoneBlockColour);
  DrawBlock(info.row, kRunningBlockColour);
  Screen::Get().Color(kScanColour);
  Screen::Get().Print(info.label);
}

void ShowChanged(const ChangeKindInfo& info, int n) {
  Screen& screen = Screen::Get();
  screen.Locate(info.row, kProgressColumn);
  std::string line(info.progress);
  line += SingleItem(static_cast<float>(n));
  screen.Print(line);
}

void ScanPass(const ChangeKindInfo& info, float bound) {
  if (bound < 1) return;
  const size_t length = info.game_record_length;
  RecordWindow& live = LiveWindow(info.kind);
  RecordWindow& baseline = BaselineWindow(info.kind);
  const std::function<void(ChangeKind, int)>& probe = State().scan_probe;
  BeginChangeBatch(info.kind);
  // RecordNumber is an int16: the port pass's one extra port, when
  // PortCount is already 32767, is a slot the game never has and no record
  // could carry, so it is not visited rather than failing every restart.
  const int last = std::min(static_cast<int>(bound), static_cast<int>(INT16_MAX));
  for (int n = 1; n <= last; ++n) {
    const uint8_t* live_record = live.Record(n + 1, length);
    const uint8_t* base = baseline.Record(n + 1, length);
    if (live_record == nullptr || base == nullptr) continue;
    if (probe) probe(info.kind, n);
    if (!EntityChanged(info, live_record, base)) continue;
    ShowChanged(info, n);
    std::string file_name(info.change_file);
    WriteChangeRecord(file_name, static_cast<float>(n));
  }
  FlushChangeBatch();
}

}  // namespace

void ClearChangeFiles() {
  for (std::string_view name : kClearedChangeFiles) {
    // All eight names share one channel, so each file is closed before the next is opened.
    if (OpenFile(name, kRecordChannel, FileMode::kOutput)) CloseFile(kRecordChannel);
  }
}

float PassBound(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::kUser: return UserCount();
    case ChangeKind::kShip: return ShipCount();
    case ChangeKind::kSector: return SectorCount();
    case ChangeKind::kPort: return PortCount() + 1;
    case ChangeKind::kPlanet: return PlanetCount();
    case ChangeKind::kCorp: return static_cast<float>(kCorpCount);
  }
  return 0;
}

void ScanForChanges() {
  CloseFile(kRecordChannel);
  // Each scan reads the disk afresh: a restarted scan sees what is there now.
  State().scan = ScanState{};
  Screen& screen = Screen::Get();
  screen.Clear();
  screen.Color(kScanColour, 0);
  screen.Locate(kTitleRow, 1);
  screen.Print(kScanTitle);

  const ChangeKindInfo* previous = nullptr;
  for (const ChangeKindInfo& info : kChangeKinds) {
    const float bound = PassBound(info.kind);
    StartPassOnScreen(previous, info);
    ScanPass(info, bound);
    previous = &info;
  }
  DrawBlock(previous->row, kDoneBlockColour);
  screen.Color(kScanColour);
  screen.Locate(kRowAfterScan, 1);
}

}  // namespace kavro::nodeup1
