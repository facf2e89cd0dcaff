#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/dos_path.h"
#include "tests/testutil.h"

namespace kavro {
namespace {

using testing::GameDirTest;

class ProcessTest : public GameDirTest {};

TEST_F(ProcessTest, RunAndWaitRunsInTheCurrentDirectoryWithoutAShell) {
  // The argument would be a redirection for a shell; here it is a plain word.
  EXPECT_TRUE(RunAndWait("/usr/bin/touch", {"touch", "made;here>x"}));
  EXPECT_TRUE(Exists("made;here>x"));
  EXPECT_FALSE(RunAndWait(Path("no-such-program"), {"x"}));
}

TEST_F(ProcessTest, ExecReplaceReturnsOnlyWhenItFails) {
  ExecReplace(Path("missing.ovr"), {"missing.ovr"});
  SUCCEED();
}

TEST(ProcessInfoTest, OwnDirectoryHoldsThisProgram) {
  const std::string dir = OwnProgramDirectory();
  EXPECT_TRUE(HostIsDirectory(dir));
  EXPECT_TRUE(HostIsFile(dir + "/platform_test"));
}

// Runs this test binary again under faketime, where the other half of the
// test checks the clock texts against the faked time.
TEST(ClockTest, TextsFollowTheSystemClock) {
  if (const char* expected = std::getenv("KAVRO_EXPECT_CLOCK")) {
    EXPECT_EQ(DateText() + " " + TimeText(), expected);
    const double seconds = SecondsSinceMidnight();
    EXPECT_GE(seconds, 5 * 3600 + 6 * 60 + 7);
    EXPECT_LT(seconds, 5 * 3600 + 6 * 60 + 9);
    return;
  }
  testing::TempDir dir;
  const std::string self = OwnProgramDirectory() + "/platform_test";
  testing::RunResult run = testing::RunBinary(
      "/usr/bin/faketime", {"-f", "@2026-03-04 05:06:07", self, "--gtest_filter=ClockTest.*"},
      dir.path(), {{"KAVRO_EXPECT_CLOCK", "03-04-2026 05:06:07"}, {"TZ", "UTC"}});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace kavro
