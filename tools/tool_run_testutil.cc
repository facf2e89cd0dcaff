#include "tools/tool_run_testutil.h"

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

#include "tests/testutil.h"

namespace kavro::testing {

namespace {

constexpr const char* kFaketime = "/usr/bin/faketime";
constexpr int kPollSliceMs = 50;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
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
    close(pipefd[0]);
    ExecInChild(argv, pipefd[1], cwd, env);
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
  seconds_ = Now() - started_;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(out_);
  finished_ = true;
}

std::string Tool(const std::string& name) { return BinDir() + "/" + name; }

bool HaveFaketime() { return access(kFaketime, X_OK) == 0; }

std::vector<std::string> AtFakeTime(const std::string& when, std::vector<std::string> argv) {
  argv.insert(argv.begin(), {kFaketime, when});
  return argv;
}

PtyLine::PtyLine() {
  char name[256];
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

}  // namespace kavro::testing
