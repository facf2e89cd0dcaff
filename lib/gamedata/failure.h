// Numbered steps and failure rules.
//
// Each program's statements carry step numbers. The runtime keeps the step in
// force; Step(n) sets it, and a procedure that reports under a step of its own
// holds a StepScope, which restores the caller's step on return (a failure is
// attributed to the nearest numbered statement before it in program order).
//
// Every failing operation calls Raise(code). Raise asks the program's rule
// table, first match wins:
//   kSkip    Raise returns; the failing operation has no effect and returns
//            false, and the run goes on with the next statement;
//   kResume  Raise throws ResumeAt{step}, caught by the main program's step
//            machine, which goes on at that step;
//   kEnd     the run ends (exit code 0) after the rule's action ran.
// A rule's action (print a message, create a file) runs before its outcome;
// a failure while an action runs is not handled again: it is reported as an
// unhandled failure and the run ends. So is a failure in a program without
// rules, or before its rules are installed.
#ifndef KAVRO_GAMEDATA_FAILURE_H_
#define KAVRO_GAMEDATA_FAILURE_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// Failure codes of the file layer and the programs.
enum FailureCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kBadRecordLength = 59,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kNoFreeSlot = 206,  // raised by the hub's first stage itself
};

// The message of the unhandled-failure report; "Unprintable error" for a
// code without a message of its own.
std::string_view FailureMessage(int code);

struct Fault {
  int code = 0;
  int step = 0;
};

enum class RuleOutcome { kSkip, kResume, kEnd };

struct FailureRule {
  std::function<bool(const Fault&)> matches;
  RuleOutcome outcome = RuleOutcome::kEnd;
  int resume_step = 0;                     // for kResume
  std::function<void(const Fault&)> action;  // may be empty
};
using FailureRules = std::vector<FailureRule>;

// Thrown by Raise for a rule that resumes; caught by RunStepMachine.
struct ResumeAt {
  int step;
};
// Thrown to end the run with exit code 0; caught by RunProgram.
struct RunEnded {};

// What a program tells the runtime about itself.
struct ProgramIdentity {
  std::string name;             // as the unhandled-failure report shows it, e.g. "NODEUP1"
  bool has_step_table = true;   // false for NODEUP3 and PAUSESIX
  // True where the step table lists the statements before the first numbered
  // one under step 0 (HUBUP1, HUBUP2, TIMEGATE): a failure there is reported
  // as "line 0", not as having no line number.
  bool lists_step_zero = false;
};

class Runtime {
 public:
  static Runtime& Get();

  void SetIdentity(ProgramIdentity identity);
  const ProgramIdentity& identity() const { return identity_; }

  // Installs the program's rules; they stay in force for the whole run.
  void InstallRules(FailureRules rules);

  int step() const { return step_; }
  void SetStep(int step) { step_ = step; }

  // Reports a failure. Returns only when a rule skips the failing statement.
  void Raise(int code);

  // True when a failure with `code` at the step in force would only resume
  // the run at `step`: the first rule that matches does that and has no
  // action. A loop can then go on there itself instead of raising, which
  // costs an unwinding for every pass.
  bool ResumesAt(int code, int step) const;

  // Back to the state of a fresh run (for tests that run programs in-process).
  void Reset();

 private:
  ProgramIdentity identity_;
  FailureRules rules_;
  bool rules_installed_ = false;
  bool handling_ = false;
  int step_ = 0;
};

// Shorthands.
inline void Step(int step) { Runtime::Get().SetStep(step); }
inline void Raise(int code) { Runtime::Get().Raise(code); }

// Holds a procedure's own step number and restores the caller's on return.
class StepScope {
 public:
  explicit StepScope(int step) : saved_(Runtime::Get().step()) { Step(step); }
  ~StepScope() { Step(saved_); }
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  int saved_;
};

// Ends the run: every channel closed, exit code 0 (throws RunEnded).
[[noreturn]] void EndRun();

// "unexpected Error: " code-item "at line: " step-item, line end, at the cursor.
void PrintFailureLine(const Fault& fault);

// The report of an unhandled failure, with "Hit any key to return to system"
// and a key wait only when keyboard and screen are the console. Does not end
// the run by itself.
void ReportUnhandledFailure(const Fault& fault);

// Runs `body(from_step)` from `first_step`; when a rule resumes, runs it again
// from the resume step. `body` is a switch over the steps whose cases fall
// through in program order.
void RunStepMachine(int first_step, const std::function<void(int from_step)>& body);

// Runs a whole program: identity set, `main` called, every ending (natural,
// a rule's end, an unhandled failure) closes every channel and gives 0.
int RunProgram(ProgramIdentity identity, const std::function<void()>& main);

// Ready-made rule parts.
std::function<bool(const Fault&)> AtStep(int step);
std::function<bool(const Fault&)> AtSteps(std::vector<int> steps);
std::function<bool(const Fault&)> AnyStep();
// An action that clears the screen (when asked) and prints `line` as a whole line.
std::function<void(const Fault&)> PrintLine(std::string line, bool clear_screen);
// An action that clears the screen (when asked) and prints the failure line.
std::function<void(const Fault&)> PrintFailure(bool clear_screen);

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_FAILURE_H_
