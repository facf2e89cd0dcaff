// NODEUP3 run in a temporary node directory with a recording interpreter.
#include <string>
#include <vector>

#include "tests/stage_testutil.h"

namespace kavro::testing {
namespace {

using Nodeup3Test = StageTest;

const std::vector<std::string> kAfterUnpacking = {
    "echo Y |COpy ZMSMF.HUB /B + zmsmf.dat zmsmf.old >NUL",
    "if exist ZMSMF.DAT del ZMSMF.DAT",
    "ren zmsmf.old zmsmf.dat",
    "echo Y | copy ZMCORP.DAT /B ZMCORP.RLL",
    "echo Y | copy ZMUSER.DAT /B ZMUSER.RLL",
    "echo Y | copy ZMSHIP.DAT /B ZMSHIP.RLL",
    "echo Y | copy ZMSECT.DAT /B ZMSECT.RLL",
    "echo Y | copy ZMPORT.DAT /B ZMPORT.RLL",
    "echo Y | copy ZMPLAN.DAT /B ZMPLAN.RLL",
    "FIX.EXE",
};

TEST_F(Nodeup3Test, RunsTheseCommandLines) {
  for (std::string dir : {"C:\\XFER\\", ""}) {
    WriteNfo("N01", dir);
    Write("commands.log", "");
    EXPECT_EQ(Run("NODEUP3").exit_code, 0);
    std::vector<std::string> expected = {"UNCOMP-s ZIP " + dir};
    expected.insert(expected.end(), kAfterUnpacking.begin(), kAfterUnpacking.end());
    EXPECT_EQ(Commands(), expected);
  }
}

TEST_F(Nodeup3Test, FailuresBeforeAnyCommandRunsEndTheRun) {
  struct Case {
    const char* name;
    int items;  // 0: no KAVRO.NFO
    std::string transfer_dir;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {"missing settings", 0, "", "File not found"},
           {"30 items", 30, "", "Input past end of file"},
           {"112-character transfer directory", 31, std::string(111, 'X') + "\\",
            "Illegal function call"},
       }) {
    SCOPED_TRACE(c.name);
    std::remove(Path("KAVRO.NFO").c_str());
    if (c.items > 0) WriteNfo("N01", c.transfer_dir, c.items);
    Write("commands.log", "");
    const RunResult result = Run("NODEUP3");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("NODEUP3"), std::string::npos) << result.output;
    EXPECT_TRUE(Commands().empty());
  }
}

// Without a reply the unpacker leaves an empty ZMSMF.HUB: the message file
// keeps its own messages, each once (the reply's messages in front are
// shown by the end-to-end exchange).
TEST_F(Nodeup3Test, TakesBaselinesAndKeepsTheMessagesOnce) {
  if (!ShippedInterpreterPresent()) GTEST_SKIP() << "COMMAND.COM not built";
  WriteNfo("N01", "");
  const std::vector<std::string> files = {"ZMCORP", "ZMUSER", "ZMSHIP",
                                          "ZMSECT", "ZMPORT", "ZMPLAN"};
  for (const std::string& name : files) {
    Write(name + ".DAT", name + " live\x1a bytes");
    Write(name + ".RLL", "old baseline");
  }
  Write("ZMSMF.DAT", Message(2, 'n') + Message(3, 'm'));
  Run("NODEUP3", /*real_commands=*/true);
  for (const std::string& name : files) {
    EXPECT_EQ(Read(name + ".RLL"), name + " live\x1a bytes") << name;
  }
  // The join was renamed with the spelling of its command line.
  EXPECT_EQ(Read("zmsmf.dat"), Message(2, 'n') + Message(3, 'm'));
  EXPECT_FALSE(Exists("zmsmf.old"));
}

}  // namespace
}  // namespace kavro::testing
