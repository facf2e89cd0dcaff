#include "outside/interpreter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "outside/command_line.h"
#include "outside/copy_command.h"
#include "outside/file_commands.h"
#include "outside/host_files.h"
#include "outside/program_search.h"
#include "platform/dos_path.h"
#include "platform/env.h"
#include "platform/process.h"

namespace kavro {

namespace {

constexpr std::string_view kBadCommand = "Bad command or file name";
constexpr std::string_view kSyntaxError = "Syntax error";
constexpr std::string_view kCreationError = "File creation error";
constexpr std::string_view kFileNotFound = "File not found";
constexpr std::string_view kNullDevice = "NUL";
constexpr std::string_view kEchoIsOn = "ECHO is on";

int RunEcho(std::string_view rest);

struct InternalCommand {
  std::string_view word;
  int (*run)(std::string_view rest);
};

constexpr std::array<InternalCommand, 6> kInternalCommands = {{
    {"COPY", RunCopy},
    {"DEL", RunDel},
    {"REN", RunRen},
    {"MD", RunMd},
    {"RD", RunRd},
    {"ECHO", RunEcho},
}};

// The rest still starts with the delimiter, so " Y" prints "Y" and two blanks before the text
// print one. Empty text is caught first, because substr(1) on it would throw.
int RunEcho(std::string_view rest) {
  // DOS printed everything after the one delimiter that ends the word.
  std::string_view text = rest.empty() ? rest : rest.substr(1);
  if (SkipBlanks(rest).empty()) {
    PrintConsoleLine(kEchoIsOn);
  } else {
    PrintConsoleLine(text);
  }
  return 0;
}

int RunSegment(std::string_view segment);

// IF EXIST name command
int RunIf(std::string_view rest) {
  std::vector<std::string> words = SplitArguments(rest);
  // Three words are the least that make sense: EXIST, the name and a command.
  if (words.size() < 3 || !EqualsCaseBlind(words[0], "EXIST")) {
    PrintConsoleLine(kSyntaxError);
    return 1;
  }
  // The command is what follows the name, as written.
  std::string_view text = SkipBlanks(rest);
  // Steps over the two words by their lengths instead of joining the split words again, which
  // would lose blanks: "EXIST ID ECHO a  b" leaves "ECHO a  b" with both blanks.
  text = SkipBlanks(text.substr(words[0].size()));
  text = SkipBlanks(text.substr(words[1].size()));
  // A name that matches nothing is a normal outcome, so the result is 0 and the command is
  // skipped.
  if (FindMatchingFiles(words[1]).empty()) return 0;
  return RunSegment(text);
}

int RunOutside(const std::string& word, std::string_view rest) {
  std::string program = FindProgram(word);
  if (program.empty()) {
    PrintConsoleLine(kBadCommand);
    return 1;
  }
  std::vector<std::string> args = {word};
  for (std::string& arg : SplitArguments(rest)) args.push_back(std::move(arg));
  if (!RunAndWait(program, args)) {
    PrintConsoleLine(kBadCommand);
    return 1;
  }
  return 0;
}

int RunSegment(std::string_view segment) {
  CommandWord command = SplitCommandWord(segment);
  if (command.word.empty()) return 0;
  if (EqualsCaseBlind(command.word, "IF")) return RunIf(command.rest);
  // Internal words are tried before any search for a program, so a program called DEL cannot be
  // reached by that bare word.
  for (const InternalCommand& internal : kInternalCommands) {
    if (EqualsCaseBlind(command.word, internal.word)) return internal.run(command.rest);
  }
  return RunOutside(command.word, command.rest);
}

bool IsNullDevice(std::string_view name) {
  return EqualsCaseBlind(name, kNullDevice) || EqualsCaseBlind(name, "NUL:");
}

// Points a standard descriptor elsewhere for one segment and back after it.
class ScopedDescriptor {
 public:
  // Takes over the replacement and closes it. The saved copy is close-on-exec so started programs
  // do not inherit it, while the descriptor dup2 makes stays open for them.
  ScopedDescriptor(int which, int replacement) : which_(which) {
    saved_ = ::fcntl(which, F_DUPFD_CLOEXEC, 0);
    ::dup2(replacement, which);
    ::close(replacement);
  }
  ~ScopedDescriptor() {
    ::dup2(saved_, which_);
    ::close(saved_);
  }
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

 private:
  int which_;
  int saved_;
};

int OpenOutput(const Redirections& r) {
  if (IsNullDevice(*r.output)) return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (r.append ? O_APPEND : O_TRUNC);
  return env::Open(HostPath(*r.output).c_str(), flags, 0666);
}

int OpenInput(const Redirections& r) {
  if (IsNullDevice(*r.input)) return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return ::open(HostPath(*r.input).c_str(), O_RDONLY | O_CLOEXEC);
}

// Runs one segment with `piped_input` (the previous segment's output, or
// -1) as its input, its output into `piped_output` when that is not -1.
int RunRedirected(std::string segment, int piped_input, int piped_output) {
  Redirections redirections;
  if (!ExtractRedirections(segment, redirections)) {
    PrintConsoleLine(kSyntaxError);
    return 1;
  }
  // A named input or output file takes precedence over the pipe.
  int input = piped_input;
  if (redirections.input) {
    input = OpenInput(redirections);
    if (input < 0) {
      PrintConsoleLine(kFileNotFound);
      return 1;
    }
  }
  int output = piped_output;
  if (redirections.output) {
    output = OpenOutput(redirections);
    if (output < 0) {
      PrintConsoleLine(kCreationError);
      // Closes just what was opened here; a piped descriptor belongs to InterpretLine.
      if (input >= 0 && input != piped_input) ::close(input);
      return 1;
    }
  }
  std::optional<ScopedDescriptor> in_scope, out_scope;
  // A duplicate is handed over because ScopedDescriptor closes what it gets, and the caller still
  // needs the piped one.
  if (input >= 0) in_scope.emplace(STDIN_FILENO, ::dup(input));
  if (output >= 0) out_scope.emplace(STDOUT_FILENO, ::dup(output));
  if (input >= 0 && input != piped_input) ::close(input);
  if (output >= 0 && output != piped_output) ::close(output);
  return RunSegment(segment);
}

}  // namespace

int InterpretLine(std::string_view line) {
  // Cuts at the first CR or LF; with neither, find_first_of gives npos and the whole line is kept.
  std::string text(line.substr(0, line.find_first_of("\r\n")));
  std::vector<std::string> segments = SplitPipeline(text);
  int piped = -1;  // what the previous segment printed, rewound
  int result = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    int output = -1;
    // The last segment gets no buffer and prints to the real standard output. A memory file,
    // unlike a pipe, does not block when no reader is running yet, so a segment can finish before
    // the next starts.
    if (i + 1 < segments.size()) output = ::memfd_create("pipe", MFD_CLOEXEC);
    result = RunRedirected(segments[i], piped, output);
    if (piped >= 0) ::close(piped);
    piped = output;
    // Duplicated descriptors share one file offset, which now stands at the end of the output;
    // without the rewind the next segment would read nothing.
    if (piped >= 0) ::lseek(piped, 0, SEEK_SET);
  }
  if (piped >= 0) ::close(piped);
  return result;
}

}  // namespace kavro
