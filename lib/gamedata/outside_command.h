// Running a command line through the command interpreter.
//
// The interpreter named by COMSPEC (or, when COMSPEC is unset, the
// COMMAND.COM that ships beside the programs) is started with exactly two
// arguments, "/C" and the whole line, in the current directory, and waited
// for. Nothing is read back: the next step relies on what the command left
// on disk.
#ifndef KAVRO_GAMEDATA_OUTSIDE_COMMAND_H_
#define KAVRO_GAMEDATA_OUTSIDE_COMMAND_H_

#include <span>
#include <string>
#include <string_view>

namespace kavro {

constexpr size_t kMaxCommandLineLength = 124;

// Code 5 for a line longer than 124 characters (nothing runs), code 7 when
// the interpreter cannot be started. Returns false when skipped.
bool RunCommandLine(std::string_view line);

// Runs each line through the command interpreter, in order.
void RunCommandList(std::span<const std::string_view> lines);

// The packing command of both second stages: "COMPRESS ZIP " followed
// directly by the transfer directory, and `suffix` (" HOST" for the hub's
// reply).
std::string PackCommandLine(std::string_view transfer_dir, std::string_view suffix = "");

// Replaces the running program by a program file of the current directory
// (".EXE" added to a name without extension): code 53 when it is missing;
// otherwise every channel is closed and the program is exec'd. Returns only
// when the failure was skipped.
void ReplaceProgram(std::string_view program_file);

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_OUTSIDE_COMMAND_H_
