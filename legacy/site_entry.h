// The older hub build's entry in a site's message file MSG\ZMSMF.<site>:
// six pieces of one 186-byte message record, back to back, no separator and
// no line end.
//
//   piece  from the record                  in the entry
//   1      bytes +0..+75                    as they stand, 76 bytes
//   2      MsgText2, bytes +76..+160        as they stand, 85 bytes
//   3      RecipientUser, int16 at +161     number item: sign, digits, blank
//   4      int16 at +163                    number item, the same form
//   5      bytes +165..+176                 as they stand, 12 bytes
//   6      bytes +177..+185                 as they stand, 9 bytes
//
// An entry is 188 to 196 bytes long: " 5 " is 3 bytes, "-32768 " is 7.
#ifndef KAVRO_LEGACY_SITE_ENTRY_H_
#define KAVRO_LEGACY_SITE_ENTRY_H_

#include <cstddef>
#include <string>

#include "lib/gamedata/records.h"

namespace kavro::legacy {

constexpr size_t kEntryHead = 0;
constexpr size_t kEntryHeadWidth = 76;
constexpr size_t kEntrySecondNumber = 163;  // int16
constexpr size_t kEntryMiddle = 165;
constexpr size_t kEntryMiddleWidth = 12;
constexpr size_t kEntryTail = 177;
constexpr size_t kEntryTailWidth = 9;

constexpr size_t kShortestEntryLength = 188;
constexpr size_t kLongestEntryLength = 196;

std::string SiteEntry(const MessageRecord& message);

}  // namespace kavro::legacy

#endif  // KAVRO_LEGACY_SITE_ENTRY_H_
