// The files a node's second stage writes for the hub and the hub's second
// stage reads back, and the daily-log texts both sides read them by.
//
//   ZMOPENG.DAT   the game's daily log: text, CR LF lines
//   ZMOPENG.OUT   text, CR LF lines: the node's daily-log lines after the
//                 log's first sync marker
//   ZMSMF.OUT     186-byte message records, each at the record number it had
//                 in the node's ZMSMF.DAT; the records between them are zero
//                 bytes (recipient 0, no user)
//   ZMSMF.in      the node's local messages, laid out the same way; becomes
//                 the node's ZMSMF.DAT
#ifndef KAVRO_GAMEDATA_EXCHANGE_FILES_H_
#define KAVRO_GAMEDATA_EXCHANGE_FILES_H_

#include <string>
#include <string_view>

namespace kavro {

// A daily-log line that is exactly these two characters marks how far the
// log has been merged.
constexpr std::string_view kSyncMarker = "~A";

constexpr std::string_view kDailyLogFileName = "ZMOPENG.DAT";
constexpr std::string_view kNewLogLinesFileName = "ZMOPENG.OUT";
constexpr std::string_view kOutgoingMessagesFileName = "ZMSMF.OUT";
constexpr std::string_view kLocalMessagesFileName = "ZMSMF.in";
constexpr std::string_view kNewPlayersFileName = "NEWUSER.IO";  // written by the game at a node
constexpr std::string_view kStagingDirName = "KAVRO.TMP";

// The DOS name of a file's staged copy in KAVRO.TMP.
inline std::string StagedFileName(std::string_view name) {
  return std::string(kStagingDirName) + "\\" + std::string(name);
}

// What the node's second stage copies into KAVRO.TMP before it cuts ZMSMF.DAT.
constexpr std::string_view kSecondStageStagedFiles[] = {kNewPlayersFileName, kOutgoingMessagesFileName,
                                                        kNewLogLinesFileName};

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_EXCHANGE_FILES_H_
