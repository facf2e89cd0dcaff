// PAUSESIX run as a program: on a console (tmux) and redirected across
// midnight (faketime). Durations are checked loosely: at least the six
// seconds, and well within a limit that a loaded machine still meets.
#include <poll.h>
#include <time.h>

#include <cctype>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/testutil.h"
#include "tests/tmux_testutil.h"
#include "tools/tool_run_testutil.h"

namespace kavro::pausesix {
namespace {

constexpr int kRunLimitMs = 40000;
constexpr double kPauseSeconds = 6.0;
constexpr const char* kCounterLine = "Amount of seconds you have waited:  0";
constexpr size_t kCounterColumn = 37;

// The counter as the window shows it: the digit in column 37 and the point
// after it once the timer has drawn it.
bool ShowsCounter(const std::string& row) {
  return row.size() == kCounterColumn + 1 && row.compare(0, 35, kCounterLine, 35) == 0 &&
         std::isdigit(static_cast<unsigned char>(row[kCounterColumn - 1])) &&
         row[kCounterColumn] == '.';
}

TEST(PausesixConsoleTest, TheCounterStandsInColumn37AndTheRunEndsAfterSixSeconds) {
  if (!testing::TmuxConsole::Installed()) GTEST_SKIP() << "tmux not installed";
  testing::TempDir dir;
  testing::TmuxConsole console(dir.path());
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  ASSERT_TRUE(console.Start("cd " + dir.path() + " && " + testing::Tool("PAUSESIX") +
                            "; echo ENDED=$?; sleep 60"));
  ASSERT_TRUE(console.WaitFor("Amount of seconds you have waited:", kRunLimitMs));
  std::vector<std::string> rows = console.Rows();
  // Before the first timer call the 0 of the line itself stands there.
  EXPECT_TRUE(rows[0] == kCounterLine || ShowsCounter(rows[0])) << rows[0];

  ASSERT_TRUE(console.WaitFor("ENDED=0", kRunLimitMs)) << console.Pane();
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                         static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  EXPECT_GE(seconds, kPauseSeconds);
  rows = console.Rows();
  EXPECT_TRUE(ShowsCounter(rows[0])) << rows[0];
  EXPECT_GE(rows[0][kCounterColumn - 1], '4') << "the last count shown: " << rows[0];
  EXPECT_LE(rows[0][kCounterColumn - 1], '6') << rows[0];
}

// The redirected log: the counter line, then one line per timer call with
// the count in column 37. The counts shown, in order.
std::vector<int> CountsShown(const std::string& out) {
  std::vector<int> counts;
  const std::string pad(kCounterColumn - 1, ' ');
  for (size_t at = out.find("\n" + pad); at != std::string::npos; at = out.find("\n" + pad, at + 1)) {
    const std::string count = out.substr(at + 1 + pad.size(), 3);
    if (count.size() == 3 && std::isdigit(static_cast<unsigned char>(count[0])) &&
        count.substr(1) == ".\n") {
      counts.push_back(count[0] - '0');
    }
  }
  return counts;
}

// One whole redirected run: six seconds at least, the counter counting up.
void ExpectSixSecondsCounted(testing::ToolProcess& run) {
  run.Finish(kRunLimitMs);
  ASSERT_FALSE(run.timed_out()) << "still waiting:\n" << run.output();
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_GE(run.seconds(), kPauseSeconds);
  const std::string& out = run.output();
  EXPECT_EQ(out.rfind(std::string(kCounterLine) + " \n\n", 0), 0u) << out;
  const std::vector<int> counts = CountsShown(out);
  ASSERT_GE(counts.size(), 3u) << out;
  for (size_t k = 0; k < counts.size(); ++k) {
    EXPECT_GE(counts[k], 1);
    EXPECT_LE(counts[k], 6);
    if (k > 0) {
      EXPECT_GE(counts[k], counts[k - 1]) << out;
    }
  }
}

// Six seconds of elapsed time, whatever the time of day does meanwhile: it
// starts again at midnight, and jumps an hour back or forth when summer time
// ends or begins. The runs go side by side.
TEST(PausesixTest, ThePauseIsSixSecondsWhenTheClockJumps) {
  if (!testing::HaveFaketime()) GTEST_SKIP() << "faketime not installed";
  struct Case {
    const char* what;
    const char* start;
    const char* zone;
  };
  const Case cases[] = {
      {"across midnight", "2026-03-14 23:59:57", "Europe/Berlin"},
      // 02:59:57 summer time, the first of the two: given in UTC, which
      // says which one.
      {"summer time ends", "2026-10-25 00:59:57 UTC", "Europe/Berlin"},
      {"summer time begins", "2026-03-29 01:59:58", "Europe/Berlin"},
  };
  std::vector<testing::TempDir> dirs(std::size(cases));
  std::vector<std::unique_ptr<testing::ToolProcess>> runs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    runs.push_back(std::make_unique<testing::ToolProcess>(
        testing::AtFakeTime(cases[i].start, {testing::Tool("PAUSESIX")}), dirs[i].path(),
        std::map<std::string, std::string>{{"TZ", cases[i].zone}}));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    ExpectSixSecondsCounted(*runs[i]);
  }
}

}  // namespace
}  // namespace kavro::pausesix
