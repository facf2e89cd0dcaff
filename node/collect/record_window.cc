#include "node/collect/record_window.h"

#include <array>
#include <cstring>

#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "node/collect/nodeup1_state.h"

namespace kavro::nodeup1 {

bool RecordWindow::Open() {
  CloseFile(kRecordChannel);
  if (!OpenFile(name_, kRecordChannel, FileMode::kBinary)) return false;
  file_length_ = static_cast<uint64_t>(FileLength(kRecordChannel));
  opened_ = true;
  return true;
}

bool RecordWindow::Fill(uint64_t offset, size_t length) {
  // Rounds down to whole records: at 1000 bytes each, 65536 / 1000 = 65, so 65000 bytes are asked
  // for. A record longer than the window gives 0 here and is read alone.
  const size_t whole = kWindowBytes / length * length;
  const size_t want = whole > 0 ? whole : length;
  CloseFile(kRecordChannel);
  if (!OpenFile(name_, kRecordChannel, FileMode::kBinary)) return false;
  std::string bytes;
  // File positions count from 1, offsets from 0.
  const bool read = SetPosition(kRecordChannel, static_cast<int64_t>(offset) + 1) &&
                    ReadBytes(kRecordChannel, want, bytes);
  CloseFile(kRecordChannel);
  if (!read) return false;
  // Set only after a good read, so a failed one leaves the old bytes and their offset matching.
  start_ = offset;
  bytes_ = std::move(bytes);
  return true;
}

const uint8_t* RecordWindow::Record(int64_t r, size_t length) {
  if (!opened_ && !Open()) return nullptr;
  const uint64_t offset = static_cast<uint64_t>(r - 1) * length;
  if (offset >= file_length_) {
    scratch_.assign(length, 0);
    return scratch_.data();
  }
  // A record has to lie wholly inside the window; one that straddles its end starts a new window.
  if (offset < start_ || offset + length > start_ + bytes_.size()) {
    if (!Fill(offset, length)) return nullptr;
  }
  const uint64_t at = offset - start_;
  if (at + length <= bytes_.size()) return reinterpret_cast<const uint8_t*>(bytes_.data() + at);
  // The last record of a file that ends inside it.
  scratch_.assign(length, 0);
  std::memcpy(scratch_.data(), bytes_.data() + at, bytes_.size() - at);
  return scratch_.data();
}

namespace {

// The prefixes under which the library reads each kind.
constexpr std::array<std::string_view, kChangeKindCount> kReadPrefixes = {
    kUserFilePrefix, kShipReadPrefix, kSectorFilePrefix,
    kPortFilePrefix, kPlanetFilePrefix, kCorpReadPrefix,
};

RecordWindow& WindowFor(std::optional<RecordWindow>& slot, ChangeKind kind, std::string_view extension) {
  if (!slot) slot.emplace(GameFileName(kind, extension));
  return *slot;
}

}  // namespace

std::string GameFileName(ChangeKind kind, std::string_view extension) {
  std::string name(kReadPrefixes[static_cast<int>(kind)]);
  name += extension;
  return name;
}

RecordWindow& LiveWindow(ChangeKind kind) {
  return WindowFor(State().scan.windows[static_cast<int>(kind)].live, kind, kLiveExtension);
}

RecordWindow& BaselineWindow(ChangeKind kind) {
  return WindowFor(State().scan.windows[static_cast<int>(kind)].baseline, kind, kBaselineExtension);
}

}  // namespace kavro::nodeup1
