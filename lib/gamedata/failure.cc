#include "lib/gamedata/failure.h"

#include <poll.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "lib/gamedata/files.h"
#include "lib/gamedata/number_text.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/screen.h"

namespace kavro {

namespace {

struct CodeMessage {
  int code;
  std::string_view message;
};

constexpr CodeMessage kMessages[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kOutOfStringSpace, "Out of string space"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kBadRecordLength, "Bad record length"},
    {kDiskFull, "Disk full"},
    {kInputPastEnd, "Input past end of file"},
    {kBadRecordNumber, "Bad record number"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};
constexpr std::string_view kUnprintableError = "Unprintable error";

constexpr std::string_view kFailureLineStart = "unexpected Error: ";
constexpr std::string_view kFailureLineStep = "at line: ";
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
constexpr int kModuleNameWidth = 8;
// The pause before the key wait, so a key still held from before is not taken.
constexpr int kKeyWaitPauseMs = 200;

// Where a failure happened, as a code position: the step in force.
std::string FailureAddress(const Fault& fault) {
  char text[16];
  // The masks keep both halves at four digits, so the text fits: code 53 at step 1010 gives
  // 0035:03F2, nine characters and the end byte.
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(fault.code) & 0xFFFFu,
                static_cast<unsigned>(fault.step) & 0xFFFFu);
  return text;
}

}  // namespace

std::string_view FailureMessage(int code) {
  for (const CodeMessage& entry : kMessages) {
    if (entry.code == code) return entry.message;
  }
  return kUnprintableError;
}

Runtime& Runtime::Get() {
  static Runtime runtime;
  return runtime;
}

void Runtime::SetIdentity(ProgramIdentity identity) { identity_ = std::move(identity); }

void Runtime::InstallRules(FailureRules rules) {
  rules_ = std::move(rules);
  rules_installed_ = true;
}

void Runtime::Raise(int code) {
  // A copy taken now, so an action that calls Step cannot change what is reported. If handling_ is
  // set, this call came from inside a rule's test or action; the RunEnded thrown below then
  // unwinds the outer Raise before it reaches its outcome.
  const Fault fault{code, step_};
  if (!rules_installed_ || handling_) {
    ReportUnhandledFailure(fault);
    EndRun();
  }
  // Handling lasts while the rules are tested and the action runs, and ends
  // however it is left (an action that fails ends the run by throwing).
  struct Handling {
    bool& flag;
    explicit Handling(bool& f) : flag(f) { flag = true; }
    ~Handling() { flag = false; }
  };
  for (const FailureRule& rule : rules_) {
    {
      Handling handling(handling_);
      // An empty test counts as no match, as calling an empty std::function would throw.
      if (!rule.matches || !rule.matches(fault)) continue;
      if (rule.action) rule.action(fault);
    }
    // The guard is already gone here, so a failure after the skip or resume meets the rules
    // afresh.
    switch (rule.outcome) {
      case RuleOutcome::kSkip:
        return;
      case RuleOutcome::kResume:
        throw ResumeAt{rule.resume_step};
      case RuleOutcome::kEnd:
        EndRun();
    }
  }
  // No rule took it: the same as having none.
  ReportUnhandledFailure(fault);
  EndRun();
}

bool Runtime::ResumesAt(int code, int step) const {
  if (!rules_installed_ || handling_) return false;
  const Fault fault{code, step_};
  for (const FailureRule& rule : rules_) {
    if (!rule.matches || !rule.matches(fault)) continue;
    return !rule.action && rule.outcome == RuleOutcome::kResume && rule.resume_step == step;
  }
  return false;
}

void Runtime::Reset() {
  identity_ = ProgramIdentity{};
  rules_.clear();
  rules_installed_ = false;
  handling_ = false;
  step_ = 0;
}

void EndRun() {
  CloseAllFiles();
  throw RunEnded{};
}

void PrintFailureLine(const Fault& fault) {
  std::string line(kFailureLineStart);
  line += WholeItem(fault.code);
  line += kFailureLineStep;
  line += WholeItem(fault.step);
  Screen::Get().Print(line, true);
}

void ReportUnhandledFailure(const Fault& fault) {
  const ProgramIdentity& identity = Runtime::Get().identity();
  std::string report(FailureMessage(fault.code));
  report += " in ";
  if (identity.has_step_table) {
    report += "line ";
    if (fault.step == 0 && !identity.lists_step_zero) {
      report += "No line number in ";
    } else {
      report += std::to_string(fault.step);
      report += " of ";
    }
  }
  std::string name = identity.name;
  // Shorter names are padded, HUBUP1 by two blanks, and longer ones stay whole; the condition also
  // keeps the unsigned subtraction from wrapping.
  if (name.size() < kModuleNameWidth) name.append(kModuleNameWidth - name.size(), ' ');
  report += "module ";
  report += name;
  report += " at address ";
  report += FailureAddress(fault);

  Screen& screen = Screen::Get();
  screen.Print("", true);
  screen.Print(report, true);
  if (ConsoleIsTerminal()) {
    screen.Print("", true);
    screen.Print(kHitAnyKey, false);
    // Polling no descriptors is a plain sleep. The flush follows it so that keys arriving during
    // the pause are dropped too.
    poll(nullptr, 0, kKeyWaitPauseMs);
    FlushKeyboard();
    WaitForKey();
    screen.Print("", true);
  }
}

void RunStepMachine(int first_step, const std::function<void(int from_step)>& body) {
  int from = first_step;
  for (;;) {
    try {
      body(from);
      return;
    } catch (const ResumeAt& resume) {
      // Set here so that a failure before the case's own Step call is charged to the resume step.
      // Other exceptions, RunEnded among them, pass through.
      from = resume.step;
      Step(from);
    }
  }
}

int RunProgram(ProgramIdentity identity, const std::function<void()>& main) {
  Runtime::Get().SetIdentity(std::move(identity));
  try {
    try {
      main();
    } catch (const RunEnded&) {
    } catch (const ResumeAt&) {
      // A resume with no step machine around it has nowhere to go: the end.
    } catch (const std::bad_alloc&) {
      ReportUnhandledFailure({kOutOfMemory, Runtime::Get().step()});
    } catch (const std::exception&) {
      ReportUnhandledFailure({0, Runtime::Get().step()});
    }
  } catch (...) {
    // Whatever happened while reporting, the run still ends with 0.
  }
  try {
    CloseAllFiles();  // a write that fails here has been reported by now
  } catch (...) {
  }
  return 0;
}

std::function<bool(const Fault&)> AtStep(int step) {
  return [step](const Fault& fault) { return fault.step == step; };
}

std::function<bool(const Fault&)> AtSteps(std::vector<int> steps) {
  return [steps = std::move(steps)](const Fault& fault) {
    for (int step : steps) {
      if (fault.step == step) return true;
    }
    return false;
  };
}

std::function<bool(const Fault&)> AnyStep() {
  // Rules placed after one with this test are never reached.
  return [](const Fault&) { return true; };
}

std::function<void(const Fault&)> PrintLine(std::string line, bool clear_screen) {
  return [line = std::move(line), clear_screen](const Fault&) {
    if (clear_screen) Screen::Get().Clear();
    Screen::Get().Print(line, true);
  };
}

std::function<void(const Fault&)> PrintFailure(bool clear_screen) {
  return [clear_screen](const Fault& fault) {
    if (clear_screen) Screen::Get().Clear();
    PrintFailureLine(fault);
  };
}

}  // namespace kavro
