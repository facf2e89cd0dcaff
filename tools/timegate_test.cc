// TIMEGATE run as a program: faketime sets the clock, a pseudo-terminal
// stands in for the serial line, tmux for the console.
#include <poll.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/testutil.h"
#include "tests/tmux_testutil.h"
#include "tools/tool_run_testutil.h"

namespace kavro::timegate {
namespace {

using testing::AtFakeTime;
using testing::HaveFaketime;
using testing::PtyLine;
using testing::Tool;
using testing::ToolProcess;

// An upper bound for each wait, not a delay: a run that ends sooner is collected at once. It has
// to exceed the longest real wait here, the 3 seconds from 05:29:57 to 05:30.
constexpr int kRunLimitMs = 20000;
// Port 0 and settings that would change a line if they were applied.
constexpr const char* kNoPort = "0\r\n7\r\nE\r\nATZ\r\nATDT\r\n2\r\n";
// Port 1, which the tests point at a device through KAVRO_COM1. Its O and 2 ask for odd parity and
// two stop bits, so a line that took them on would show it.
constexpr const char* kCom1 = "1\r\n7\r\nO\r\nATZ\r\nATDT\r\n2\r\n";

// Splits at line feeds and keeps empty lines between them, but a final line feed adds no empty
// entry: "a\n\nb\n" gives "a", "", "b". Empty output gives no lines, so callers check before using
// back().
std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The start screen but its title row, as the redirected log shows it.
const std::vector<std::string> kStartScreen = {
    "",
    "",  // the title: not compared
    "",
    " The command line is:",
    "                       TIMEGATE 05:30",
    "         (will let the computer wait untill the time reaches 5:30 A.M.",
    "",
    "                       TIMEGATE 13:30",
    "         (will let the computer wait untill the time reaches 1:30 P.M.",
};

void ExpectStartScreen(const std::vector<std::string>& lines) {
  ASSERT_GE(lines.size(), kStartScreen.size());
  for (size_t i = 0; i < kStartScreen.size(); ++i) {
    if (i == 1) continue;
    EXPECT_EQ(lines[i], kStartScreen[i]) << "row " << i + 1;
  }
}

// The run's process belongs to the fixture. run_ is destroyed before the inherited dir_, so a
// program still running is ended before its working directory goes.
class TimegateTest : public testing::GameDirTest {
 protected:
  void SetUp() override {
    if (!HaveFaketime()) GTEST_SKIP() << "faketime not installed";
  }
  // The returned pointer is good until the next Start or the end of the test, because run_ then
  // drops the process. Dropping one that is still running kills it.
  ToolProcess* Start(const std::string& when, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> argv = {Tool("TIMEGATE")};
    argv.insert(argv.end(), args.begin(), args.end());
    run_ = std::make_unique<ToolProcess>(AtFakeTime(when, argv), dir_.path(), env);
    return run_.get();
  }
  std::unique_ptr<ToolProcess> run_;
};

// The wait loop compares hours and minutes only, so at 05:30:10 the target 05:30 already matches
// and no pause is reached.
TEST_F(TimegateTest, StartedWithinTheTargetMinuteItEndsOnItsFirstPass) {
  Write("TRANS.CFG", kNoPort);
  ToolProcess* run = Start("2026-03-14 05:30:10", {"05:30"});
  run->Finish(kRunLimitMs);
  ASSERT_FALSE(run->timed_out()) << run->output();
  EXPECT_EQ(run->exit_code(), 0);
  const std::vector<std::string> lines = Lines(run->output());
  ExpectStartScreen(lines);
  const std::vector<std::string> rest(lines.begin() + static_cast<long>(kStartScreen.size()),
                                      lines.end());
  // The clock's text is 11 characters from column 64, so it ends in column 74. The 6 columns left
  // of 80 cannot take the 16 characters of "Time has arrived", which therefore becomes a line of
  // its own.
  const std::vector<std::string> expected = {
      "Waiting for the time of 05:30", "", "Press F10 to abort at any time",
      std::string(63, ' ') + "TIME: 05:30",  // row 1, column 64
      "Time has arrived",                    // no room left on row 1
  };
  EXPECT_EQ(rest, expected) << run->output();
  EXPECT_EQ(Read("TRANS.CFG"), kNoPort);
}

// TIMEGATE waits for a time of day on the wall clock: when summer time
// begins, 03:00 follows 01:59; when it ends, 02:00 comes again after 02:59.
TEST_F(TimegateTest, TheTimeOfDayIsTheWallClocksAcrossSummerTime) {
  Write("TRANS.CFG", kNoPort);
  struct Case {
    const char* start;
    const char* target;
  };
  for (const Case& c : {Case{"2026-03-29 01:59:58", "03:00"},
                        Case{"2026-10-25 00:59:58 UTC", "02:00"}}) {  // 02:59:58 summer time
    SCOPED_TRACE(c.start);
    ToolProcess* run = Start(c.start, {c.target}, {{"TZ", "Europe/Berlin"}});
    run->Finish(kRunLimitMs);
    ASSERT_FALSE(run->timed_out()) << run->output();
    EXPECT_NE(run->output().find("TIME: " + std::string(c.target) + "\nTime has arrived\n"),
              std::string::npos)
        << run->output();
  }
}

TEST_F(TimegateTest, CommandTails) {
  Write("TRANS.CFG", kNoPort);
  struct Case {
    std::vector<std::string> args;
    const char* last_line;
  };
  // The arguments are joined by a blank and then trimmed, so "05:30" and " " become "05:30  " and
  // then five characters again. The invalid ones end up with lengths 0, 4, 8 and 0.
  const Case cases[] = {
      {{"  05:30  "}, "Time has arrived"},
      {{"05:30", " "}, "Time has arrived"},
      {{}, "Invalid time"},
      {{"5:30"}, "Invalid time"},
      {{"05:30:00"}, "Invalid time"},
      {{"   "}, "Invalid time"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    ToolProcess* run = Start("2026-03-14 05:30:10", c.args);
    run->Finish(kRunLimitMs);
    ASSERT_FALSE(run->timed_out()) << shown;
    EXPECT_EQ(run->exit_code(), 0) << shown;
    const std::vector<std::string> lines = Lines(run->output());
    ExpectStartScreen(lines);
    // A failed size check in ExpectStartScreen returns from that helper only, so back() needs a
    // guard of its own here.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.last_line) << shown << "\n" << run->output();
    // The length is checked before the "Waiting" lines are printed. The cursor is then at column
    // 1, so the ending's line follows the start screen without an empty row.
    if (std::string(c.last_line) == "Invalid time") {
      EXPECT_EQ(lines.size(), kStartScreen.size() + 1) << "nothing between screen and line";
    }
  }
}

TEST_F(TimegateTest, ATargetTimeInLowerCaseIsUpperCased) {
  Write("TRANS.CFG", kNoPort);
  // Nothing but F10 could end this wait; it is ended from here.
  ToolProcess* run = Start("2026-03-14 05:30:10", {"ab:cd"});
  EXPECT_TRUE(run->WaitForOutput("Waiting for the time of AB:CD\n", kRunLimitMs)) << run->output();
  run->Finish(0);
  EXPECT_TRUE(run->timed_out());
}

TEST_F(TimegateTest, FailuresBeforeThePortOpensAreReportedUnderModuleTimegate) {
  struct Case {
    const char* trans_cfg;  // nullptr: none
    const char* report;
  };
  const Case cases[] = {
      {nullptr, "File not found in line 0 of module TIMEGATE at address "},
      {"1\r\n8\r\nN\r\n", "Input past end of file in line 0 of module TIMEGATE at address "},
      {"99999\r\n8\r\nN\r\nA\r\nB\r\n1\r\n", "Overflow in line 0 of module TIMEGATE at address "},
  };
  for (const Case& c : cases) {
    // The cases share one directory, so a file left by an earlier case must not reach one that
    // expects none.
    std::remove(Path("TRANS.CFG").c_str());
    if (c.trans_cfg != nullptr) Write("TRANS.CFG", c.trans_cfg);
    ToolProcess* run = Start("2026-03-14 05:30:10", {"05:30"});
    run->Finish(kRunLimitMs);
    ASSERT_FALSE(run->timed_out()) << c.report;
    EXPECT_EQ(run->exit_code(), 0);
    const std::vector<std::string> lines = Lines(run->output());
    ExpectStartScreen(lines);
    // A failure adds two lines to the start screen: an empty one and the report. Only the report's
    // beginning is compared, so the address after it may differ from run to run.
    ASSERT_EQ(lines.size(), kStartScreen.size() + 2) << run->output();
    EXPECT_EQ(lines[kStartScreen.size()], "");
    EXPECT_EQ(lines[kStartScreen.size() + 1].rfind(c.report, 0), 0u) << run->output();
  }
}

// The line is drained while the program waits, its framing left alone with
// a baud rate of 0, and every setting given back at each ending.
TEST_F(TimegateTest, TheSerialLineIsDrainedAndGivenBack) {
  Write("TRANS.CFG", kCom1);
  struct Case {
    const char* when;
    const char* target;
    const char* last_line;
  };
  // The first case leaves about three seconds to look at the open port and send to it. The second
  // ends after the port was opened but before the wait, so it checks the other way of giving the
  // port back.
  const Case cases[] = {
      {"2026-03-14 05:29:57", "05:30", "Time has arrived"},
      {"2026-03-14 05:29:57", "5:30", "Invalid time"},
  };
  for (const Case& c : cases) {
    PtyLine line;
    ASSERT_TRUE(line.ok());
    // Taken before the program starts, as this is what the line must return to.
    const termios before = line.Settings();
    ToolProcess* run = Start(c.when, {c.target}, {{"KAVRO_COM1", line.name()}});
    const bool waits = std::string(c.last_line) == "Time has arrived";
    if (waits) {
      ASSERT_TRUE(line.WaitUntilRaw(kRunLimitMs)) << "the port was never opened";
      const termios open = line.Settings();
      EXPECT_EQ(open.c_cflag & (PARODD | CSTOPB), before.c_cflag & (PARODD | CSTOPB));
      EXPECT_EQ(cfgetospeed(&open), cfgetospeed(&before));
      // 26 bytes. Even at one byte per 50 ms pass they need only about 1.3 of the three seconds.
      line.Send("RING\r\nRING\r\nCONNECT 2400\r\n");
    }
    run->Finish(kRunLimitMs);
    ASSERT_FALSE(run->timed_out()) << c.target;
    const std::vector<std::string> lines = Lines(run->output());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.last_line);
    EXPECT_EQ(line.Waiting(), 0) << "bytes left on the line";
    EXPECT_TRUE(testing::SameSettings(line.Settings(), before)) << c.target;
  }
}

TEST_F(TimegateTest, AMissingDeviceWaitsAsPortZero) {
  Write("TRANS.CFG", kCom1);
  // The device path does not exist, yet the run must reach its normal ending. The last check makes
  // sure that trying to open it created no file.
  ToolProcess* run =
      Start("2026-03-14 05:30:10", {"05:30"}, {{"KAVRO_COM1", Path("no-such-device")}});
  run->Finish(kRunLimitMs);
  ASSERT_FALSE(run->timed_out());
  const std::vector<std::string> lines = Lines(run->output());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Time has arrived");
  EXPECT_FALSE(Exists("no-such-device"));
}

TEST(TimegateConsoleTest, F10EndsTheWaitWithThePortGivenBack) {
  if (!testing::TmuxConsole::Installed()) GTEST_SKIP() << "tmux not installed";
  testing::TempDir dir;
  testing::WriteFileBytes(dir / "TRANS.CFG", kCom1);
  PtyLine line;
  ASSERT_TRUE(line.ok());
  const termios before = line.Settings();
  // Declared after dir and line, so the tmux server, and with it the program, is ended before
  // either of them goes.
  testing::TmuxConsole console(dir.path());
  // A time that never comes: only F10 ends this wait.
  ASSERT_TRUE(console.Start("cd " + dir.path() + " && KAVRO_COM1=" + line.name() + " " +
                            Tool("TIMEGATE") + " xx:xx; echo ENDED=$?; sleep 60"));
  // The clock is drawn once the trap is armed.
  ASSERT_TRUE(console.WaitFor("TIME: ", kRunLimitMs)) << console.Pane();
  // The rows count from 0: rows[9] is row 10, the first below the nine rows of the start screen.
  // Index 63 is column 64, and 63 + 6 + 5 characters make the length of 74.
  std::vector<std::string> rows = console.Rows();
  EXPECT_EQ(rows[0].substr(63, 6), "TIME: ") << "row 1, column 64";
  EXPECT_EQ(rows[0].size(), 74u) << "the clock ends in column 74";
  EXPECT_EQ(rows[9], "Waiting for the time of XX:XX");
  EXPECT_EQ(rows[11], "Press F10 to abort at any time");
  EXPECT_TRUE(line.IsRaw());
  line.Send("NO CARRIER\r\n");
  // Without this pause Waiting() could still be 0 because nothing has arrived yet, and the loop
  // below would end before any byte was read.
  poll(nullptr, 0, 300);  // the pseudo-terminal hands the bytes on
  for (int waited = 0; waited < kRunLimitMs && line.Waiting() != 0; waited += 50) {
    poll(nullptr, 0, 50);
  }
  EXPECT_EQ(line.Waiting(), 0) << "drained while waiting";

  ASSERT_TRUE(console.SendKeys("F10"));
  ASSERT_TRUE(console.WaitFor("ENDED=0", kRunLimitMs)) << console.Pane();
  rows = console.Rows();
  // The line does not fit behind the clock, so it goes to row 2. The title stands further right on
  // that row, so only the row's beginning is compared.
  EXPECT_EQ(rows[1].rfind("aborted by user", 0), 0u) << console.Pane();
  EXPECT_EQ(line.Waiting(), 0);
  EXPECT_TRUE(testing::SameSettings(line.Settings(), before));
}

TEST(TimegateConsoleTest, OtherKeysDoNotEndTheWait) {
  if (!testing::TmuxConsole::Installed()) GTEST_SKIP() << "tmux not installed";
  testing::TempDir dir;
  testing::WriteFileBytes(dir / "TRANS.CFG", kNoPort);
  testing::TmuxConsole console(dir.path());
  ASSERT_TRUE(console.Start("cd " + dir.path() + " && " + Tool("TIMEGATE") +
                            " xx:xx; echo ENDED=$?; sleep 60"));
  // Keys sent before the clock shows could be thrown away by the flush that arms the trap, and the
  // test would then prove nothing.
  ASSERT_TRUE(console.WaitFor("TIME: ", kRunLimitMs)) << console.Pane();
  ASSERT_TRUE(console.SendKeys("F9"));
  ASSERT_TRUE(console.SendKeys("x"));
  ASSERT_TRUE(console.SendKeys("Escape"));
  poll(nullptr, 0, 500);
  EXPECT_EQ(console.Pane().find("ENDED="), std::string::npos) << console.Pane();
  // The target is shown as XX:XX and no other text on the screen has a small x, so one could only
  // come from the key sent above.
  EXPECT_EQ(console.Pane().find('x'), std::string::npos) << "keys are not echoed";
  // Shows that the program was still waiting and that the keys dropped before did not disarm the
  // trap.
  ASSERT_TRUE(console.SendKeys("F10"));
  EXPECT_TRUE(console.WaitFor("ENDED=0", kRunLimitMs)) << console.Pane();
}

}  // namespace
}  // namespace kavro::timegate
