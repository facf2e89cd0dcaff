#include "tools/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/testing.h"

namespace kavro::testing {

namespace {

constexpr const char* kFaketime = "/usr/bin/faketime";
constexpr const char* kTmux = "/usr/bin/tmux";
constexpr int kPollSliceMs = 50;

// The monotonic clock, so a change of the system time neither shortens nor stretches a limit.
double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The pointers lead into `args`, which must stay alive and unchanged until execv. The closing null
// is how execv finds the end.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::map<std::string, std::string>& env) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return;
  started_ = Now();
  pid_ = fork();
  if (pid_ == 0) {
    // A group of its own, so a run that overstays is ended whole (faketime
    // waits for the program it starts).
    setpgid(0, 0);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> copy = argv;
    std::vector<char*> args = Argv(copy);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipefd[1]);
  out_ = pipefd[0];
  under_faketime_ = !argv.empty() && argv[0] == kFaketime;
}

ToolProcess::~ToolProcess() { Finish(0); }

bool ToolProcess::ReadOutput(int wait_ms) {
  if (output_ended_) return false;
  pollfd p{out_, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return true;
  char buf[4096];
  const ssize_t n = read(out_, buf, sizeof buf);
  if (n <= 0) {
    output_ended_ = true;
    return false;
  }
  output_.append(buf, static_cast<size_t>(n));
  return true;
}

bool ToolProcess::WaitForOutput(const std::string& text, int limit_ms) {
  const double deadline = Now() + limit_ms / 1000.0;
  while (output_.find(text) == std::string::npos) {
    const int left_ms = static_cast<int>((deadline - Now()) * 1000);
    if (left_ms <= 0 || !ReadOutput(std::min(left_ms, kPollSliceMs))) {
      return output_.find(text) != std::string::npos;
    }
  }
  return true;
}

void ToolProcess::Finish(int limit_ms) {
  if (finished_ || pid_ <= 0) return;
  const double deadline = Now() + limit_ms / 1000.0;
  for (;;) {
    const int left_ms = static_cast<int>((deadline - Now()) * 1000);
    if (left_ms <= 0 && !timed_out_) {
      timed_out_ = true;
      kill(-pid_, SIGKILL);  // what it printed so far is still read below
    }
    if (!ReadOutput(timed_out_ ? kPollSliceMs : std::min(left_ms, kPollSliceMs))) break;
  }
  // A killed faketime leaves its shared clock behind, and a later process
  // that gets the same pid fails under faketime. Until it is waited for, no
  // other process can have that pid.
  if (timed_out_ && under_faketime_) {
    const std::string pid = std::to_string(pid_);
    unlink(("/dev/shm/faketime_shm_" + pid).c_str());
    unlink(("/dev/shm/sem.faketime_sem_" + pid).c_str());
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  // A faketime that was killed leaves its shared clock behind, and a later
  // process with its pid would fail under faketime.
  if (timed_out_) {
    for (const char* name : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
      unlink((std::string(name) + std::to_string(pid_)).c_str());
    }
  }
  seconds_ = Now() - started_;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(out_);
  finished_ = true;
}

std::string Tool(const std::string& name) { return BinDir() + "/" + name; }

bool HaveFaketime() { return access(kFaketime, X_OK) == 0; }

std::vector<std::string> AtFakeTime(const std::string& when, std::vector<std::string> argv) {
  // {"TIMEGATE", "05:30"} becomes {faketime, when, "TIMEGATE", "05:30"}.
  argv.insert(argv.begin(), {kFaketime, when});
  return argv;
}

PtyLine::PtyLine() {
  char name[256];
  // On failure name_ stays empty, which is what ok() tests. Holding the slave open keeps the
  // line's settings after the program closes it.
  if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) name_ = name;
}

PtyLine::~PtyLine() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

termios PtyLine::Settings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

bool PtyLine::IsRaw() const { return (Settings().c_lflag & (ICANON | ECHO)) == 0; }

void PtyLine::Send(const std::string& bytes) {
  ssize_t n = write(master_, bytes.data(), bytes.size());
  (void)n;
}

int PtyLine::Waiting() const {
  // Stays -1 if the request fails, so a failure is not mistaken for an empty line.
  int n = -1;
  ioctl(slave_, FIONREAD, &n);
  return n;
}

bool PtyLine::WaitUntilRaw(int limit_ms) const {
  for (int waited = 0; waited < limit_ms; waited += kPollSliceMs) {
    if (IsRaw()) return true;
    poll(nullptr, 0, kPollSliceMs);
  }
  return IsRaw();
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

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
  // The empty configuration file keeps the user's own tmux settings from changing the window or
  // its keys.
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
    // Lets the tests run from inside a tmux session too.
    unsetenv("TMUX");
    std::vector<char*> argv = Argv(all);
    execv(kTmux, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool TmuxConsole::Start(const std::string& shell_command) {
  // -d detaches the session, so the client returns at once instead of needing a terminal.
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
  while (start < pane.size() && rows.size() < 25) {
    size_t end = pane.find('\n', start);
    if (end == std::string::npos) end = pane.size();
    rows.push_back(pane.substr(start, end - start));
    start = end + 1;
  }
  // Fills up with empty rows, so indexes 0 to 24 are valid even if the capture failed.
  rows.resize(25);
  return rows;
}

bool TmuxConsole::WaitFor(const std::string& text, int limit_ms) {
  for (int waited = 0; waited < limit_ms; waited += kPollSliceMs) {
    if (Pane().find(text) != std::string::npos) return true;
    poll(nullptr, 0, kPollSliceMs);
  }
  // One last look, for text that came during the final pause.
  return Pane().find(text) != std::string::npos;
}

}  // namespace kavro::testing
