#include "lib/gamedata/outside_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "platform/screen.h"
#include "tests/testutil.h"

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
  // The environment belongs to the whole process, so a COMSPEC left set would reach later tests.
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
  // Empties the record of the accepted 124-character run, so that any text in it afterwards would
  // come from the rejected line of 125.
  Write("calls", "");
  EXPECT_FALSE(RunCommandLine(std::string(kMaxCommandLineLength + 1, 'x')));
  ASSERT_EQ(faults->size(), 1u);
  EXPECT_EQ((*faults)[0].code, kIllegalFunctionCall);
  EXPECT_EQ(Read("calls"), "");
}

TEST_F(OutsideCommandTest, AMissingProgramFileFailsWith53) {
  auto* faults = testing::RecordFailures();
  Step(104);
  // The name has an extension, so no .EXE is added. The file must stay missing: a successful start
  // would replace the test process itself.
  ReplaceProgram("NODEUP2.OVR");
  ASSERT_EQ(faults->size(), 1u);
  EXPECT_EQ((*faults)[0].code, kFileNotFound);
  EXPECT_EQ((*faults)[0].step, 104);
}

// What `run` sends to stdout, the screen's output set to `output` meanwhile.
std::string Stdout(ScreenOutput output, const std::function<void()>& run) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  const int saved = dup(STDOUT_FILENO);
  dup2(pipe_fds[1], STDOUT_FILENO);
  Screen::Get().SetOutput(output);
  run();
  Screen::Get().SetOutput(ScreenOutput::kNone);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  return out;
}

// What the command finds: the files as the open channels left them, and the
// screen's text ahead of its own output.
TEST_F(OutsideCommandTest, TheCommandSeesFilesAndScreenAsTheProgramLeftThem) {
  Write("look.sh", "#!/bin/sh\ncd \"$(dirname \"$0\")\"\ncp OLD.TXT seen\necho command\n");
  chmod(Path("look.sh").c_str(), 0755);
  setenv("COMSPEC", Path("look.sh").c_str(), 1);
  Write("OLD.TXT", std::string(300, 'o'));
  ASSERT_TRUE(OpenFile("OLD.TXT", 1, FileMode::kOutput));
  WriteText(1, "new");

  std::string printed;
  bool ran = false;
  const std::string out = Stdout(ScreenOutput::kPlain, [&] {
    for (int i = 1; i <= 200; ++i) {
      Screen::Get().Print(std::to_string(i), true);
      printed += std::to_string(i) + "\n";
    }
    ran = RunCommandLine("LOOK");
  });

  EXPECT_TRUE(ran);
  EXPECT_EQ(Read("seen"), "new\r\n");
  EXPECT_EQ(out, printed + "command\n");
  CloseAllFiles();
}

// On a terminal, a command prints in the colour the program set last, even
// when the program printed nothing after setting it.
TEST_F(OutsideCommandTest, TheCommandPrintsInTheColourSetLast) {
  Write("say.sh", "#!/bin/sh\necho command\n");
  chmod(Path("say.sh").c_str(), 0755);
  setenv("COMSPEC", Path("say.sh").c_str(), 1);
  bool ran = false;
  const std::string out = Stdout(ScreenOutput::kAnsi, [&] {
    Screen& screen = Screen::Get();
    screen.Color(4);
    screen.Print("red", true);
    screen.Color(7);
    screen.Locate(8, 1);
    ran = RunCommandLine("SAY");
  });

  EXPECT_TRUE(ran);
  const std::string grey_then_command = "\x1b[8;1H\x1b[0;37;40mcommand\n";
  ASSERT_GE(out.size(), grey_then_command.size()) << out;
  EXPECT_EQ(out.substr(out.size() - grey_then_command.size()), grey_then_command) << out;
}

}  // namespace
}  // namespace kavro
