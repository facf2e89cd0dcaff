// The hub's message distribution: every message of the merged ZMSMF.DAT is
// appended, as its 186 raw bytes, to MSG\ZMSMF.<home site of its recipient>
// (lib/gamedata/site_files.h).
//
// MSG\ZMSMF.<site>: raw 186-byte message records, one after the other, no
// header and no end marker; written after the file's last byte.
#ifndef KAVRO_HUB_MERGE_DISTRIBUTION_H_
#define KAVRO_HUB_MERGE_DISTRIBUTION_H_

#include <cstdint>
#include <string_view>

namespace kavro::hubup2 {

constexpr std::string_view kRawMessagesFileName = "ZMSMF.RLL";
constexpr int kRawMessagesChannel = 5;  // ZMSMF.RLL, bytes

constexpr int kReadMessageStep = 155;
constexpr int kFileMessageStep = 180;
constexpr int kNextMessageStep = 181;

// Appends the 186 bytes of ZMSMF.RLL at record `record`'s offset (fewer, or
// none, at the end of the file) to the open site file.
void AppendRawRecord(int64_t record);

// Where the distribution stands; it lives across a resumption.
struct Distribution {
  float index = 1;
  float limit = 0;
};

// Files messages `index` to `limit` (every whole record of ZMSMF.DAT is a
// message). With `advance` it first moves on to the next message: the run
// resumes there after a message whose site file could not be opened.
void DistributeMessages(Distribution& distribution, bool advance);

}  // namespace kavro::hubup2

#endif  // KAVRO_HUB_MERGE_DISTRIBUTION_H_
