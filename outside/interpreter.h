// The command interpreter: runs one DOS command line.
//
// The line is split at "|" into segments run one after another, each
// segment's output feeding the next one's input (as DOS did, through a
// buffer rather than at the same time). Each segment takes its own ">",
// ">>" and "<" redirections ("NUL" discards), then runs as
//   IF EXIST name command    the command when name matches an existing file
//   ECHO text                the text, as written
//   COPY DEL REN MD RD       the file commands
//   anything else            an outside program found by FindProgram(),
//                            started by exec with the blank-separated
//                            arguments; never through a shell
// Command words are case-blind. What a command prints goes to standard
// output; nothing prompts.
#ifndef KAVRO_OUTSIDE_INTERPRETER_H_
#define KAVRO_OUTSIDE_INTERPRETER_H_

#include <string_view>

namespace kavro {

// Returns the outcome of the last segment: 0 when it did its work.
int InterpretLine(std::string_view line);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_INTERPRETER_H_
