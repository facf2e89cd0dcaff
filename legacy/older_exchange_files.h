// The file that carries the node's new daily-log lines between the older
// second-stage builds.
//
//   ZMOPENG.OLD   text, CR LF lines: each text item of the node's daily log
//                 after its first sync marker, one to a line; the older hub
//                 build reads it by whole lines
#ifndef KAVRO_LEGACY_OLDER_EXCHANGE_FILES_H_
#define KAVRO_LEGACY_OLDER_EXCHANGE_FILES_H_

#include <string_view>

namespace kavro::legacy {

constexpr std::string_view kOlderLogLinesFileName = "ZMOPENG.OLD";

}  // namespace kavro::legacy

#endif  // KAVRO_LEGACY_OLDER_EXCHANGE_FILES_H_
