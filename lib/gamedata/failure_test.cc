#include "lib/gamedata/failure.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/gamedata/files.h"
#include "platform/screen.h"
#include "tests/testutil.h"
#include "tests/tmux_testutil.h"

namespace kavro {
namespace {

using testing::GameDirTest;

class FailureTest : public GameDirTest {
 protected:
  // The screen is shared by the whole process, and the tests count rows from the top, so each must
  // start on a fresh one.
  FailureTest() { Screen::Get().Reset(); }
  // Screen rows 1..n as text.
  std::vector<std::string> Rows(int n) const {
    std::vector<std::string> rows;
    for (int r = 1; r <= n; ++r) rows.push_back(Screen::Get().RowText(r));
    return rows;
  }
};

// A library procedure that reports under the step of the statement it
// stands behind, whoever calls it.
void LibraryProcedure() {
  // The destructor puts the caller's step back even when Raise leaves OpenFile by throwing.
  StepScope scope(1010);
  OpenFile("ZMport.dAT", 1, FileMode::kInput);
}

TEST_F(FailureTest, FailureLineHasTheNumberItems) {
  PrintFailureLine({kFileNotFound, 1010});
  EXPECT_EQ(Screen::Get().RowText(1), "unexpected Error:  53 at line:  1010");
  EXPECT_EQ(Screen::Get().row(), 2);  // the line end was printed
  // Column 37 is the sum of the pieces: 18 for the opening words, 4 for the code with its blanks,
  // 9 for "at line: " and 6 for the step with its blanks.
  EXPECT_EQ(Screen::Get().At(1, 37).character, ' ');  // the trailing blank of the step item
}

TEST_F(FailureTest, MessagesOfTheCodes) {
  const struct {
    int code;
    const char* message;
  } cases[] = {
      {5, "Illegal function call"}, {52, "Bad file name or number"}, {53, "File not found"},
      {54, "Bad file mode"},        {55, "File already open"},       {62, "Input past end of file"},
      {63, "Bad record number"},    {75, "Path/File access error"},  {76, "Path not found"},
      {206, "Unprintable error"},   {1, "Unprintable error"},
  };
  // 206 is an enumerator without a message and 1 is in neither list, so both take the fallback.
  for (const auto& c : cases) EXPECT_EQ(FailureMessage(c.code), c.message) << c.code;
}

TEST_F(FailureTest, SkipReturnsAndTheStatementHasNoEffect) {
  auto* faults = testing::RecordFailures();
  Step(20);
  std::string line = "kept";
  // Channel 3 is not open, so ReadLine raises 52 and, once Raise has returned, gives false before
  // it touches the string.
  EXPECT_FALSE(ReadLine(3, line));
  EXPECT_EQ(line, "kept");
  ASSERT_EQ(faults->size(), 1u);
  EXPECT_EQ((*faults)[0].code, kBadFileNameOrNumber);
  EXPECT_EQ((*faults)[0].step, 20);
}

TEST_F(FailureTest, AttributionInsideAProcedureUsesItsOwnStep) {
  auto* faults = testing::RecordFailures();
  Step(104);
  LibraryProcedure();
  ASSERT_EQ(faults->size(), 1u);
  EXPECT_EQ((*faults)[0].step, 1010);
  EXPECT_EQ(Runtime::Get().step(), 104);  // the caller's step is back
}

TEST_F(FailureTest, ResumeGoesOnAtTheRuleStep) {
  // The failure at step 2 throws ResumeAt out of the lambda, and RunStepMachine calls it again
  // with 4. Both passes append to the same vector, which therefore holds 1, 2, 4 and neither -2
  // nor 3.
  Runtime::Get().InstallRules({{AtStep(2), RuleOutcome::kResume, 4, nullptr}});
  std::vector<int> ran;
  RunStepMachine(1, [&](int from) {
    switch (from) {
      case 1:
        Step(1);
        ran.push_back(1);
        [[fallthrough]];
      case 2:
        Step(2);
        ran.push_back(2);
        Raise(kFileNotFound);
        ran.push_back(-2);  // abandoned
        [[fallthrough]];
      case 3:
        Step(3);
        ran.push_back(3);
        [[fallthrough]];
      case 4:
        Step(4);
        ran.push_back(4);
    }
  });
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 4}));
}

TEST_F(FailureTest, RulesAreTestedInOrderAndTheFirstMatchDecides) {
  std::vector<std::string> log;
  Runtime::Get().InstallRules({
      {[](const Fault& f) { return f.code == kInputPastEnd; }, RuleOutcome::kSkip, 0,
       [&](const Fault&) { log.push_back("62 rule"); }},
      {AnyStep(), RuleOutcome::kSkip, 0, [&](const Fault&) { log.push_back("any"); }},
      {AnyStep(), RuleOutcome::kSkip, 0, [&](const Fault&) { log.push_back("never"); }},
  });
  // Code 62 stops at the first rule. Code 53 fails that rule's test and falls to the second, which
  // takes whatever reaches it, so the third cannot run. All the rules skip, so both calls return
  // and no RunProgram is needed.
  Raise(kInputPastEnd);
  Raise(kFileNotFound);
  EXPECT_EQ(log, (std::vector<std::string>{"62 rule", "any"}));
}

// A loop may go on at a step itself only where raising would do nothing
// but resume there.
TEST_F(FailureTest, ResumesAtTellsWhatTheFirstMatchingRuleWouldDo) {
  Runtime::Get().InstallRules({
      {[](const Fault& f) { return f.code == kBadRecordNumber; }, RuleOutcome::kSkip, 0, {}},
      {AtStep(180), RuleOutcome::kResume, 181, {}},
      {AtStep(170), RuleOutcome::kResume, 181, [](const Fault&) {}},
      {AnyStep(), RuleOutcome::kEnd, 0, {}},
  });
  const struct {
    int step, code, resume;
    bool expected;
  } cases[] = {
      {180, kBadFileName, 181, true},
      {180, kBadFileName, 182, false},      // another step
      {180, kBadRecordNumber, 181, false},  // an earlier rule skips
      {170, kBadFileName, 181, false},      // the rule has an action
      {150, kBadFileName, 181, false},      // the run would end
  };
  for (const auto& c : cases) {
    Step(c.step);
    EXPECT_EQ(Runtime::Get().ResumesAt(c.code, c.resume), c.expected) << c.step << " " << c.code;
  }
}

TEST_F(FailureTest, EndRuleRunsItsActionThenEndsWithZero) {
  Write("NOTE.TXT", "");
  int after = 0;
  const int code = RunProgram({"NODEUP1", true}, [&] {
    Runtime::Get().InstallRules(
        {{AtStep(1010), RuleOutcome::kEnd, 0,
          PrintLine("All the Zelmora files are not in the same directory as the KAVRO files.", true)},
         {AnyStep(), RuleOutcome::kEnd, 0, PrintFailure(true)}});
    // Opened before the failure so that there is a channel for the ending to close.
    OpenFile("NOTE.TXT", 5, FileMode::kAppend);
    Step(1);
    // Raises at step 1010, not 1, so the first rule matches before the catch-all. Its RunEnded
    // skips the assignment below.
    LibraryProcedure();
    after = 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(ChannelIsOpen(5));  // every channel closed at the end
  EXPECT_EQ(Screen::Get().RowText(1),
            "All the Zelmora files are not in the same directory as the KAVRO files.");
}

TEST_F(FailureTest, LastRulePrintsTheFailureLine) {
  RunProgram({"HUBUP2", true}, [&] {
    Runtime::Get().InstallRules({{AnyStep(), RuleOutcome::kEnd, 0, PrintFailure(false)}});
    Step(150);
    OpenFile("ZMOPENG.DAT", 2, FileMode::kInput);
  });
  EXPECT_EQ(Screen::Get().RowText(1), "unexpected Error:  53 at line:  150");
}

TEST_F(FailureTest, AFailureInsideARuleIsReportedAsUnhandled) {
  int second_rule = 0;
  RunProgram({"HUBUP1", true}, [&] {
    Runtime::Get().InstallRules({
        {AtStep(7), RuleOutcome::kResume, 8,
         [](const Fault&) { OpenFile("MISSING.TXT", 2, FileMode::kInput); }},
        {AnyStep(), RuleOutcome::kSkip, 0, [&](const Fault&) { ++second_rule; }},
    });
    Step(7);
    // Code 62 at step 7 starts the first rule, whose action then fails with 53 while handling is
    // on. The report therefore shows 53 (0035 in hex) at the unchanged step 7, and neither the
    // resume at 8 nor the second rule happens.
    Raise(kInputPastEnd);
  });
  EXPECT_EQ(second_rule, 0);
  EXPECT_EQ(Rows(3), (std::vector<std::string>{
                         "", "File not found in line 7 of module HUBUP1   at address 0035:0007", ""}));
}

TEST_F(FailureTest, UnhandledReportForms) {
  const struct {
    ProgramIdentity identity;
    int step;
    const char* report;
  } cases[] = {
      {{"NODEUP1", true}, 1010, "File not found in line 1010 of module NODEUP1  at address 0035:03F2"},
      {{"NODEUP2", true}, 0, "File not found in line No line number in module NODEUP2  at address 0035:0000"},
      {{"HUBUP1", true, true}, 0, "File not found in line 0 of module HUBUP1   at address 0035:0000"},
      {{"NODEUP3", false}, 12, "File not found in module NODEUP3  at address 0035:000C"},
      {{"TIMEGATE", true, true}, 10, "File not found in line 10 of module TIMEGATE at address 0035:000A"},
  };
  for (const auto& c : cases) {
    // Each report begins with a line end, so only from a cleared screen does its text land on row
    // 2.
    Screen::Get().Clear();
    RunProgram(c.identity, [&] {
      Step(c.step);
      Raise(kFileNotFound);  // no rules installed
    });
    EXPECT_EQ(Screen::Get().RowText(2), c.report);
    // The report's line end and one more would put the prompt on row 4.
    EXPECT_EQ(Screen::Get().RowText(4), "");  // no key prompt without a console
    Runtime::Get().Reset();
  }
}

TEST_F(FailureTest, EveryEndingOfAProgramGivesZero) {
  // The four endings in turn: a plain return, EndRun, a failure no rule takes, and a standard
  // exception that did not come from Raise.
  EXPECT_EQ(RunProgram({"A", true}, [] {}), 0);
  EXPECT_EQ(RunProgram({"B", true}, [] { EndRun(); }), 0);
  EXPECT_EQ(RunProgram({"C", true}, [] { Raise(kDiskFull); }), 0);
  EXPECT_EQ(RunProgram({"D", true}, [] { throw std::runtime_error("boom"); }), 0);
}

// The unhandled report as a real program shows it: run this test binary
// again as the program, on a redirected screen and on a terminal (tmux).
constexpr const char* kProbeVariable = "KAVRO_FAILURE_PROBE";

// Set in the environment, the test binary starts as that program instead of
// running its tests: it fails at step 7 with no rules and ends.
const bool kRunsAsProbe = [] {
  if (std::getenv(kProbeVariable) == nullptr) return false;
  Screen::Get().SetOutput(ScreenOutput::kAuto);
  RunProgram({"PROBE", true}, [] {
    Step(7);
    Raise(kFileNotFound);
  });
  // Leaves at once, without static destructors or exit handlers, so the test runner never starts
  // in the probe.
  std::_Exit(0);
}();

std::string SelfPath() {
  char path[4096];
  // readlink writes no end byte, so the string is built from the returned count.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

constexpr const char* kProbeReport = "File not found in line 7 of module PROBE    at address";
constexpr const char* kKeyPrompt = "Hit any key to return to system";
constexpr int kConsoleWaitMs = 10000;

TEST(FailureReportTest, RedirectedOutputGetsNoKeyPrompt) {
  testing::TempDir dir;
  testing::RunResult run = testing::RunBinary(SelfPath(), {},
                                              dir.path(), {{kProbeVariable, "1"}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find(kProbeReport), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(kKeyPrompt), std::string::npos) << run.output;
  // ESC followed by a bracket opens a terminal control sequence.
  EXPECT_EQ(run.output.find("\x1b["), std::string::npos) << "escape codes in a redirected log";
}

TEST(FailureReportTest, OnTheConsoleTheReportWaitsForAKey) {
  if (!testing::TmuxConsole::Installed()) GTEST_SKIP() << "tmux not installed";
  testing::TempDir dir;
  testing::TmuxConsole console(dir.path());
  const std::string command = std::string("cd ") + dir.path() + " && " + kProbeVariable + "=1 " +
                              SelfPath() + "; echo ENDED=$?; sleep 5";
  ASSERT_TRUE(console.Start(command));
  ASSERT_TRUE(console.WaitFor(kKeyPrompt, kConsoleWaitMs)) << console.Pane();
  EXPECT_NE(console.Pane().find(kProbeReport), std::string::npos) << console.Pane();
  poll(nullptr, 0, 400);
  EXPECT_EQ(console.Pane().find("ENDED="), std::string::npos) << "ended without a key";
  console.SendKeys("x");
  EXPECT_TRUE(console.WaitFor("ENDED=0", kConsoleWaitMs)) << console.Pane();
}

}  // namespace
}  // namespace kavro
