// The game files as the change scan reads them: in windows of whole records.
//
// The scan visits every record of twelve files (six live, six baselines) in
// ascending order, and the port block looks up every sector for each
// changed port. Reading a window of records at a time through the file
// layer, instead of reopening the file for every record, gives the same
// bytes, the same created-when-missing files and the same failure codes:
// the file is opened as a record read would open it (a missing file is
// created empty, an existing one never shortened), and a record beyond the
// end of the file reads as zero bytes. The window buffer is reused, so the
// scan's memory stays small whatever the size of the world.
#ifndef KAVRO_NODE_COLLECT_RECORD_WINDOW_H_
#define KAVRO_NODE_COLLECT_RECORD_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/collect/change_kinds.h"

namespace kavro::nodeup1 {

constexpr size_t kWindowBytes = 64 * 1024;

class RecordWindow {
 public:
  explicit RecordWindow(std::string dos_name) : name_(std::move(dos_name)) {}

  // Record r (from 1) of `length` bytes, zero bytes beyond the end of the
  // file. The pointer stays valid until the next call. Uses channel 1 and
  // leaves it closed. nullptr when a failure was skipped.
  const uint8_t* Record(int64_t r, size_t length);

 private:
  bool Open();
  bool Fill(uint64_t offset, size_t length);

  std::string name_;
  bool opened_ = false;
  uint64_t file_length_ = 0;
  uint64_t start_ = 0;  // file offset of bytes_[0]
  std::string bytes_;
  std::vector<uint8_t> scratch_;
};

// A kind's two files, each opened at its first use.
struct KindWindows {
  std::optional<RecordWindow> live;
  std::optional<RecordWindow> baseline;
};

// The live (".DAT") or baseline (".RLL") file of a kind, as the library
// names it, held in the scan's state (nodeup1_state.h): a fresh ScanState
// forgets them all, so the next use reads the disk again.
RecordWindow& LiveWindow(ChangeKind kind);
RecordWindow& BaselineWindow(ChangeKind kind);

// The game file name of a kind: the library's read prefix and the extension.
std::string GameFileName(ChangeKind kind, std::string_view extension);

}  // namespace kavro::nodeup1

#endif  // KAVRO_NODE_COLLECT_RECORD_WINDOW_H_
