// COPY, as DOS did it:
//   COPY [/A|/B] source [/A|/B] [+ source [/A|/B] ...] [target [/A|/B]]
// A switch applies to the file before it and to every file after it. One
// source is a byte copy unless /A is given; a join ("+", or a wildcard
// source into one file) is ASCII unless /B is given: an ASCII source stops
// at its first Ctrl-Z and an ASCII target gets one Ctrl-Z appended. A target
// that is a directory gets the source's name; without a target the single
// source goes into the current directory and a join is appended to its
// first source. /V and /Y are accepted and change nothing.
#ifndef KAVRO_OUTSIDE_COPY_COMMAND_H_
#define KAVRO_OUTSIDE_COPY_COMMAND_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

enum class CopyMode { kUnset, kAscii, kBinary };

struct CopyItem {
  std::string name;  // DOS name, possibly a pattern
  CopyMode mode = CopyMode::kUnset;
};

struct CopyRequest {
  std::vector<CopyItem> sources;
  std::optional<CopyItem> target;
  CopyMode last_switch = CopyMode::kUnset;  // what an absent target is written as
};

// nullopt (with a DOS message) for arguments COPY refuses.
std::optional<CopyRequest> ParseCopyArguments(std::string_view arguments, std::string& message);

// Runs COPY with its arguments; returns 0 when a file was written.
int RunCopy(std::string_view arguments);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_COPY_COMMAND_H_
