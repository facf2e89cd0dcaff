/*
 * Keeps game files whole in memory during a scan and serves records from them by number. LiveImage
 * and BaselineImage pick the slot of a kind, and Loaded fills an empty slot through Load. Later
 * requests do not touch the disk, so a file changed meanwhile keeps its old content here until
 * ResetRecordImages empties the slots.
 */
#include "node/collect/record_images.h"

#include <array>
#include <cstring>
#include <optional>

#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"

namespace kavro {

bool RecordImage::Load(std::string_view dos_name) {
  // Cleared first, so a failed load leaves no bytes of an earlier file.
  bytes_.clear();
  CloseFile(kRecordChannel);
  if (!OpenFile(dos_name, kRecordChannel, FileMode::kBinary)) return false;
  const int64_t length = FileLength(kRecordChannel);
  std::string bytes;
  if (length > 0 && !ReadBytes(kRecordChannel, static_cast<size_t>(length), bytes)) return false;
  CloseFile(kRecordChannel);
  bytes_ = std::move(bytes);
  return true;
}

// r must be at least 1. With records of 100 bytes in a file of 250, record 2 points straight into
// the image, record 3 is a copy whose last 50 bytes are zero, and record 4 is all zeros.
const uint8_t* RecordImage::Record(int64_t r, size_t length) {
  const uint64_t start = static_cast<uint64_t>(r - 1) * length;
  if (start + length <= bytes_.size()) {
    return reinterpret_cast<const uint8_t*>(bytes_.data() + start);
  }
  scratch_.assign(length, 0);
  if (start < bytes_.size()) std::memcpy(scratch_.data(), bytes_.data() + start, bytes_.size() - start);
  return scratch_.data();
}

// Rounds up: 250 bytes in records of 100 give (250 + 99) / 100 = 3.
int64_t RecordImage::RecordsHeld(size_t length) const {
  return static_cast<int64_t>((bytes_.size() + length - 1) / length);
}

namespace {

struct KindImages {
  std::optional<RecordImage> live;
  std::optional<RecordImage> baseline;
};

std::array<KindImages, kChangeKindCount>& Images() {
  static std::array<KindImages, kChangeKindCount> images;
  return images;
}

// The prefixes under which the library reads each kind.
constexpr std::array<std::string_view, kChangeKindCount> kReadPrefixes = {
    kUserFilePrefix, kShipReadPrefix, kSectorFilePrefix,
    kPortFilePrefix, kPlanetFilePrefix, kCorpReadPrefix,
};

RecordImage& Loaded(std::optional<RecordImage>& slot, ChangeKind kind, std::string_view extension) {
  if (!slot) {
    RecordImage image;
    // A skipped failure leaves the file unread: it then reads as zero bytes.
    image.Load(GameFileName(kind, extension));
    slot = std::move(image);
  }
  return *slot;
}

}  // namespace

std::string GameFileName(ChangeKind kind, std::string_view extension) {
  std::string name(kReadPrefixes[static_cast<int>(kind)]);
  name += extension;
  return name;
}

RecordImage& LiveImage(ChangeKind kind) {
  return Loaded(Images()[static_cast<int>(kind)].live, kind, kLiveExtension);
}

RecordImage& BaselineImage(ChangeKind kind) {
  return Loaded(Images()[static_cast<int>(kind)].baseline, kind, kBaselineExtension);
}

void ResetRecordImages() {
  for (KindImages& images : Images()) images = KindImages{};
}

}  // namespace kavro
