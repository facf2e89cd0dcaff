/*
 * Starts programs directly from an argument list, either as a child that is waited for or in place
 * of this process, and answers questions about the program's own location and console.
 */
#include "platform/process.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

extern char** environ;

namespace kavro {

namespace {

// The pointers lead into the strings of `args`, which must outlive the result unchanged. The
// closing null marks the end for exec.
std::vector<char*> ArgumentVector(std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

bool RunAndWait(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  if (copy.empty()) copy.push_back(program);
  std::vector<char*> argv = ArgumentVector(copy);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait, so EINTR tries again; the child's exit status does not affect
  // the result.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  return true;
}

void ExecReplace(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  if (copy.empty()) copy.push_back(program);
  std::vector<char*> argv = ArgumentVector(copy);
  execv(program.c_str(), argv.data());
}

std::string OwnProgramDirectory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string own(path, static_cast<size_t>(n));
  size_t slash = own.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/tool" the part before the slash would be empty, so the root is named outright.
  if (slash == 0) return "/";
  return own.substr(0, slash);
}

bool ConsoleIsTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

}  // namespace kavro
