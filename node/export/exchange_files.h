// The files that the node's second stage writes for the hub and that the
// hub's second stage reads back, and the texts both second stages share.
//
//   ZMOPENG.OUT   text, CR LF lines: the node's daily-log lines after the
//                 log's first sync marker
//   ZMSMF.OUT     186-byte message records, each at the record number it had
//                 in the node's ZMSMF.DAT; the records between them are zero
//                 bytes (recipient 0, no user)
//   ZMSMF.in      the node's local messages, laid out the same way; becomes
//                 the node's ZMSMF.DAT
#ifndef KAVRO_NODE_EXPORT_EXCHANGE_FILES_H_
#define KAVRO_NODE_EXPORT_EXCHANGE_FILES_H_

#include <string_view>
#include "lib/gamedata/game_files.h"

namespace kavro {

// A daily-log line that is exactly these two characters marks how far the
// log has been merged.
constexpr std::string_view kSyncMarker = "~A";

constexpr std::string_view kDailyLogFileName = "ZMOPENG.DAT";
constexpr std::string_view kNewLogLinesFileName = "ZMOPENG.OUT";
constexpr std::string_view kOutgoingMessagesFileName = "ZMSMF.OUT";
constexpr std::string_view kLocalMessagesFileName = "ZMSMF.in";


}  // namespace kavro

#endif  // KAVRO_NODE_EXPORT_EXCHANGE_FILES_H_
