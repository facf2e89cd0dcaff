#include "lib/gamedata/outside_command.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "platform/dos_path.h"
#include "platform/process.h"
#include "platform/screen.h"

namespace kavro {

namespace {

constexpr std::string_view kInterpreterSwitch = "/C";
constexpr std::string_view kShippedInterpreter = "COMMAND.COM";
constexpr std::string_view kDefaultProgramExtension = ".EXE";
constexpr std::string_view kPackCommand = "COMPRESS ZIP ";

// COMSPEC names the interpreter; without it, the one that ships beside the
// programs. A COMSPEC that is no host file is tried as a DOS name.
std::string InterpreterPath() {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec == nullptr || *comspec == '\0') {
    return OwnProgramDirectory() + "/" + std::string(kShippedInterpreter);
  }
  std::string path = comspec;
  if (HostIsFile(path)) return path;
  return HostPath(path);
}

void FlushScreen() {
  Screen::Get().Flush();
  std::cout.flush();
  std::fflush(stdout);
}

}  // namespace

bool RunCommandLine(std::string_view line) {
  if (line.size() > kMaxCommandLineLength) {
    Raise(kIllegalFunctionCall);
    return false;
  }
  FlushScreen();
  FlushFiles();  // the command sees the files as the channels left them
  const std::string interpreter = InterpreterPath();
  const bool started = RunAndWait(
      interpreter, {interpreter, std::string(kInterpreterSwitch), std::string(line)});
  // The command may have replaced or removed any file we had cached.
  ForgetFileCaches();
  if (!started) {
    Raise(kIllegalFunctionCall);
    return false;
  }
  return true;
}

void RunCommandList(std::span<const std::string_view> lines) {
  for (std::string_view line : lines) RunCommandLine(line);
}

std::string PackCommandLine(std::string_view transfer_dir, std::string_view suffix) {
  std::string line(kPackCommand);
  line += transfer_dir;
  line += suffix;
  return line;
}

void ReplaceProgram(std::string_view program_file) {
  std::string name(program_file);
  if (SplitDosName(name).name.find('.') == std::string::npos) name += kDefaultProgramExtension;
  const std::string host = HostPath(name);
  if (!HostIsFile(host)) {
    Raise(kFileNotFound);
    return;
  }
  CloseAllFiles();
  FlushScreen();
  ExecReplace(host, {name});
  Raise(kPathFileAccessError);  // the file is there but could not be started
}

}  // namespace kavro
