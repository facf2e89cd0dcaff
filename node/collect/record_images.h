// Whole game files held in memory for one change scan.
//
// The scan visits every record of twelve files (six live, six baselines)
// and the port block looks up every sector for each changed port. Reading
// each file once through the file layer, instead of reopening it for every
// record, gives the same bytes, the same created-when-missing files and the
// same failure codes: the opening is the one a record read would make, and
// a record beyond the end reads as zero bytes.
#ifndef KAVRO_NODE_COLLECT_RECORD_IMAGES_H_
#define KAVRO_NODE_COLLECT_RECORD_IMAGES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "node/collect/change_layout.h"

namespace kavro {

class RecordImage {
 public:
  // Reads the whole file on channel 1 (byte access: a missing file is
  // created empty, an existing one never shortened). False when a failure
  // was skipped.
  bool Load(std::string_view dos_name);

  // Record r (from 1) of length `length`; bytes beyond the end of the file
  // read as zero. The pointer stays valid until the next call.
  const uint8_t* Record(int64_t r, size_t length);

  // Number of whole or partial records of `length` bytes in the file.
  int64_t RecordsHeld(size_t length) const;

 private:
  std::string bytes_;
  std::vector<uint8_t> scratch_;
};

// The live (".DAT") or baseline (".RLL") file of a kind, as the library
// names it, loaded on first use. ResetRecordImages() forgets them all, so the
// next use reads the disk again.
RecordImage& LiveImage(ChangeKind kind);
RecordImage& BaselineImage(ChangeKind kind);
void ResetRecordImages();

// The game file name of a kind: the library's prefix and the extension.
std::string GameFileName(ChangeKind kind, std::string_view extension);

}  // namespace kavro

#endif  // KAVRO_NODE_COLLECT_RECORD_IMAGES_H_
