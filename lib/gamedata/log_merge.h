// The hub's daily-log merge: the hub's lines, then the node's new lines,
// every sync marker left out; the caller appends one new marker (or, in the
// older build, none).
//
//   step  what
//   150   open ZMOPENG.DAT (input) and ZMOPENG.BAD (output)
//   151   the hub's log lines, markers left out
//   152   open the node's new-lines file
//   153   the node's new lines, markers left out
//   154   the merged log replaces ZMOPENG.DAT
#ifndef KAVRO_GAMEDATA_LOG_MERGE_H_
#define KAVRO_GAMEDATA_LOG_MERGE_H_

#include <string_view>

namespace kavro {

constexpr std::string_view kMergedLogFileName = "ZMOPENG.BAD";
constexpr std::string_view kReplaceLogCommand = "echo Y | COPY ZMOPENG.BAD /B ZMOPENG.DAT >NUL";

constexpr int kOpenHubLogStep = 150;
constexpr int kHubLinesStep = 151;
constexpr int kOpenNodeLinesStep = 152;
constexpr int kNodeLinesStep = 153;
constexpr int kReplaceLogStep = 154;

// Copies every whole line of `in_channel` that is not exactly "~A" to
// `out_channel`, each followed by CR LF. Ends only by a failed read (the end
// of the file), which the caller's rules turn into its next step.
void CopyLinesWithoutMarkers(int in_channel, int out_channel);

// Steps 150 to 154, from `from_step` on (a rule resumes at 152 or 154): the
// node's lines are read from `node_lines_file`. The end of each log, and a
// missing log, are failures that the caller's rules turn into the next step.
void MergeDailyLogs(int from_step, std::string_view node_lines_file);

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_LOG_MERGE_H_
