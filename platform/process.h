// Starting other programs: the command interpreter, outside commands and the
// hand-over from a first stage to its second stage.
#ifndef KAVRO_PLATFORM_PROCESS_H_
#define KAVRO_PLATFORM_PROCESS_H_

#include <string>
#include <vector>

namespace kavro {

// Starts `program` (a host path) with `args` (args[0] is the program name the
// child sees), in the current directory, and waits for it to end. Never goes
// through /bin/sh. Returns false when the program could not be started.
bool RunAndWait(const std::string& program, const std::vector<std::string>& args);

// Replaces the running process with `program` (host path) and `args` by exec.
// Returns only when the exec failed.
void ExecReplace(const std::string& program, const std::vector<std::string>& args);

// The directory that holds the running program (to find what ships beside it).
std::string OwnProgramDirectory();

// True when both stdin and stdout are a terminal (keyboard and screen are the console).
bool ConsoleIsTerminal();

}  // namespace kavro

#endif  // KAVRO_PLATFORM_PROCESS_H_
