// Test helpers for the scheduling utilities: running a program with a time
// limit, faketime and a pseudo-terminal standing in for a serial line. The
// console they run on is tests/tmux_testutil.h.
#ifndef KAVRO_TOOLS_TOOL_RUN_TESTUTIL_H_
#define KAVRO_TOOLS_TOOL_RUN_TESTUTIL_H_

#include <sys/types.h>
#include <termios.h>

#include <map>
#include <string>
#include <vector>

namespace kavro::testing {

// A program started with stdin from /dev/null and its output collected.
class ToolProcess {
 public:
  // `argv[0]` is a host path. Environment settings are added to the test's.
  ToolProcess(const std::vector<std::string>& argv, const std::string& cwd,
              const std::map<std::string, std::string>& env = {});
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // Waits for the end, at most `limit_ms`; a program still running then is
  // killed and counts as timed out.
  void Finish(int limit_ms);

  // Waits up to `limit_ms` for `text` to show in what the program printed;
  // false when it did not (the program may still be running).
  bool WaitForOutput(const std::string& text, int limit_ms);

  bool timed_out() const { return timed_out_; }
  int exit_code() const { return exit_code_; }
  const std::string& output() const { return output_; }
  double seconds() const { return seconds_; }  // from start to end, real time

 private:
  // Reads what the program printed, waiting up to `wait_ms` for some;
  // false once its output has ended.
  bool ReadOutput(int wait_ms);

  pid_t pid_ = -1;
  int out_ = -1;
  bool under_faketime_ = false;
  bool output_ended_ = false;
  bool finished_ = false;
  bool timed_out_ = false;
  int exit_code_ = -1;
  std::string output_;
  double started_ = 0;
  double seconds_ = 0;
};

// The path of a program in build/bin.
std::string Tool(const std::string& name);

// True when faketime is installed; tests that need it skip without it.
bool HaveFaketime();
// `argv` run under faketime, starting at `when` ("2026-03-14 05:30:10").
std::vector<std::string> AtFakeTime(const std::string& when, std::vector<std::string> argv);

// A pseudo-terminal standing in for a serial line: what the far end sends
// goes into the master; the program opens the slave by its name.
class PtyLine {
 public:
  PtyLine();
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;
  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  termios Settings() const;
  bool IsRaw() const;  // what an open port makes of it
  void Send(const std::string& bytes);
  int Waiting() const;  // bytes received and not yet read by anyone
  // Waits up to `limit_ms` for a program to have put the line into raw mode.
  bool WaitUntilRaw(int limit_ms) const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

bool SameSettings(const termios& a, const termios& b);

}  // namespace kavro::testing

#endif  // KAVRO_TOOLS_TOOL_RUN_TESTUTIL_H_
