// The node's daily-log extract: the lines after the log's first sync marker.
#ifndef KAVRO_GAMEDATA_LOG_EXTRACT_H_
#define KAVRO_GAMEDATA_LOG_EXTRACT_H_

#include <string>

namespace kavro {

// Reads one piece of the log (a whole line, or a text item in older builds).
using LogReader = bool (*)(int channel, std::string& target);

// Both loops end only by a failed read: the end of the log is reported as a
// failure, which the caller's rules turn into going on with its next step.
// Drops every piece up to and including the first sync marker.
void SkipThroughFirstMarker(int log_channel, LogReader read);
// Writes every further piece as a line of its own; later markers included.
void CopyRemainingLines(int log_channel, int out_channel, LogReader read);

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_LOG_EXTRACT_H_
