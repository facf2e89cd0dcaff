// The hub's daily-log merge: the hub's lines, then the node's new lines,
// every sync marker left out; the caller appends one new marker.
#ifndef KAVRO_HUB_MERGE_LOG_MERGE_H_
#define KAVRO_HUB_MERGE_LOG_MERGE_H_

#include <string_view>

namespace kavro {

constexpr std::string_view kMergedLogFileName = "ZMOPENG.BAD";

// Copies every whole line of `in_channel` that is not exactly "~A" to
// `out_channel`, each followed by CR LF. Ends only by a failed read (the end
// of the file), which the caller's rules turn into its next step.
void CopyLinesWithoutMarkers(int in_channel, int out_channel);

}  // namespace kavro

#endif  // KAVRO_HUB_MERGE_LOG_MERGE_H_
