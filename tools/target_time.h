// TIMEGATE's command line: the clock time to wait for.
#ifndef KAVRO_TOOLS_TARGET_TIME_H_
#define KAVRO_TOOLS_TARGET_TIME_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro::timegate {

// Hours, a colon and minutes ("05:30"): the first five characters of the
// time of day, and the only length of a valid target time.
constexpr size_t kTargetTimeLength = 5;

// The command tail: everything after the program name, the arguments joined
// by one blank each.
std::string CommandTail(int argc, const char* const* argv);

// The tail stripped of blanks at its end, then at its start, in upper case.
std::string TargetTimeFromTail(std::string_view tail);

// Only the length is tested; a text that can never match is still valid.
inline bool IsValidTargetTime(std::string_view target) {
  return target.size() == kTargetTimeLength;
}

}  // namespace kavro::timegate

#endif  // KAVRO_TOOLS_TARGET_TIME_H_
