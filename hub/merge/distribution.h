// The hub's message distribution: every message of the merged ZMSMF.DAT is
// appended, as its 186 raw bytes, to MSG\ZMSMF.<home site of its recipient>.
//
// MSG\ZMSMF.<site>: raw 186-byte message records, one after the other, no
// header and no end marker; written after the file's last byte.
#ifndef KAVRO_HUB_MERGE_DISTRIBUTION_H_
#define KAVRO_HUB_MERGE_DISTRIBUTION_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/gamedata/records.h"

namespace kavro {

constexpr std::string_view kMessageDirectory = "MSG";
constexpr std::string_view kSiteFilePrefix = "MSG\\ZMSMF.";
constexpr std::string_view kRawMessagesFileName = "ZMSMF.RLL";

constexpr int kSiteFileChannel = 2;
constexpr int kMergedMessagesChannel = 3;  // ZMSMF.DAT, 186-byte records
constexpr int kRawMessagesChannel = 5;     // ZMSMF.RLL, bytes

constexpr int kReadMessageStep = 155;
constexpr int kFileMessageStep = 180;
constexpr int kNextMessageStep = 181;
constexpr int kUserIOStep = 11;  // ReadUserIO reports under this step

// "MSG\ZMSMF." followed by the site text.
std::string SiteFileName(std::string_view site);

// The 3 bytes of the recipient's HomeSiteId (blanks and zero bytes
// included), read from User.IO record RecipientUser + 1 under step 11.
std::string RecipientHomeSite(const MessageRecord& message);

// Opens the site's file on channel 2 so that writing goes after its last
// byte (created when missing). A site text that is not a plain extension
// names no file: it fails with code 64, like a name the disk rejects.
void OpenSiteFile(std::string_view site);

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

}  // namespace kavro

#endif  // KAVRO_HUB_MERGE_DISTRIBUTION_H_
