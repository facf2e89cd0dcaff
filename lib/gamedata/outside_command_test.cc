#include "lib/gamedata/outside_command.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "lib/gamedata/failure.h"
#include "tests/testing.h"

namespace kavro {
namespace {

using testing::GameDirTest;

// A stand-in interpreter that appends each argument on a line of its own.
class OutsideCommandTest : public GameDirTest {
 protected:
  OutsideCommandTest() {
    Write("recorder.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/calls\"; done\n");
    chmod(Path("recorder.sh").c_str(), 0755);
    setenv("COMSPEC", Path("recorder.sh").c_str(), 1);
  }
  ~OutsideCommandTest() override { unsetenv("COMSPEC"); }
};

TEST_F(OutsideCommandTest, PassesSlashCAndTheWholeLine) {
  EXPECT_TRUE(RunCommandLine("COMPRESS NO C:\\XFER\\"));
  EXPECT_EQ(Read("calls"), "/C\nCOMPRESS NO C:\\XFER\\\n");
}

TEST_F(OutsideCommandTest, LinesOverTheLimitFailWithCode5BeforeAnythingRuns) {
  auto* faults = testing::RecordFailures();
  EXPECT_TRUE(RunCommandLine(std::string(kMaxCommandLineLength, 'x')));
  EXPECT_TRUE(faults->empty());
  Write("calls", "");
  EXPECT_FALSE(RunCommandLine(std::string(kMaxCommandLineLength + 1, 'x')));
  ASSERT_EQ(faults->size(), 1u);
  EXPECT_EQ((*faults)[0].code, kIllegalFunctionCall);
  EXPECT_EQ(Read("calls"), "");
}

TEST_F(OutsideCommandTest, AMissingProgramFileFailsWith53) {
  auto* faults = testing::RecordFailures();
  Step(104);
  ReplaceProgram("NODEUP2.OVR");
  ASSERT_EQ(faults->size(), 1u);
  EXPECT_EQ((*faults)[0].code, kFileNotFound);
  EXPECT_EQ((*faults)[0].step, 104);
}

}  // namespace
}  // namespace kavro
