#include "tests/tmux_testutil.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/testutil.h"

namespace kavro::testing {

namespace {

constexpr const char* kTmux = "/usr/bin/tmux";
constexpr int kPollSliceMs = 50;
constexpr size_t kRows = 25;

}  // namespace

TmuxConsole::TmuxConsole(const std::string& dir)
    : dir_(dir),
      socket_name_("kavro-test-" + std::to_string(getpid())),
      output_(dir + "/tmux.out") {}

TmuxConsole::~TmuxConsole() { Run({"kill-server"}); }

bool TmuxConsole::Installed() { return access(kTmux, X_OK) == 0; }

// The server outlives the client that starts it and keeps its descriptors,
// so the client's output goes to a file, never a pipe that would not close.
// TMUX_TMPDIR keeps the named socket inside the test's directory.
bool TmuxConsole::Run(const std::vector<std::string>& args) {
  std::vector<std::string> all = {kTmux, "-L", socket_name_, "-f", "/dev/null"};
  all.insert(all.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    setenv("TMUX_TMPDIR", dir_.c_str(), 1);
    unsetenv("TMUX");
    std::vector<char*> argv = ArgvOf(all);
    execv(kTmux, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool TmuxConsole::Start(const std::string& shell_command) {
  return Run({"new-session", "-d", "-s", "console", "-x", "80", "-y", "25", shell_command});
}

bool TmuxConsole::SendKeys(const std::string& keys) {
  return Run({"send-keys", "-t", "console", keys});
}

std::string TmuxConsole::Pane() {
  Run({"capture-pane", "-p", "-t", "console"});
  return ReadFileBytes(output_);
}

std::vector<std::string> TmuxConsole::Rows() {
  std::vector<std::string> rows;
  const std::string pane = Pane();
  size_t start = 0;
  while (start < pane.size() && rows.size() < kRows) {
    size_t end = pane.find('\n', start);
    if (end == std::string::npos) end = pane.size();
    rows.push_back(pane.substr(start, end - start));
    start = end + 1;
  }
  rows.resize(kRows);
  return rows;
}

bool TmuxConsole::WaitFor(const std::string& text, int limit_ms) {
  for (int waited = 0; waited < limit_ms; waited += kPollSliceMs) {
    if (Pane().find(text) != std::string::npos) return true;
    poll(nullptr, 0, kPollSliceMs);
  }
  return Pane().find(text) != std::string::npos;
}

}  // namespace kavro::testing
