// Taking a DOS command line apart: pipes, redirections, the command word and
// its blank-separated arguments. No quoting: DOS had none.
#ifndef KAVRO_OUTSIDE_COMMAND_LINE_H_
#define KAVRO_OUTSIDE_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// "ECHO Y | copy a b" -> {"ECHO Y ", " copy a b"}.
std::vector<std::string> SplitPipeline(std::string_view line);

struct Redirections {
  std::optional<std::string> output;  // DOS name after ">" or ">>"
  bool append = false;                // ">>"
  std::optional<std::string> input;   // DOS name after "<"
};

// Removes every "> name", ">> name" and "< name" from `segment` (blanks
// before the name allowed; the last of each kind wins). False when a
// redirection names no file.
bool ExtractRedirections(std::string& segment, Redirections& redirections);

struct CommandWord {
  std::string word;  // as written
  std::string rest;  // everything after it, its leading delimiter included
};

// The command word ends at a blank, a tab, "/", ",", ";", "=" or "+"
// ("copy/b" is COPY with "/b"); leading blanks and "@" are skipped.
CommandWord SplitCommandWord(std::string_view segment);

// Arguments separated by blanks and tabs; empty ones are dropped.
std::vector<std::string> SplitArguments(std::string_view text);

// `text` without its leading blanks and tabs.
std::string_view SkipBlanks(std::string_view text);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_COMMAND_LINE_H_
