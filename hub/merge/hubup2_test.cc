// HUBUP2 run in a temporary game directory with a recording interpreter.
// The interpreter's copies do not run here, so the merged log is read from
// ZMOPENG.BAD and the fixture writes the merged message file and its byte
// copy ZMSMF.RLL itself.
#include <string>
#include <vector>

#include "tests/stage_testutil.h"

namespace kavro::testing {
namespace {

class Hubup2Test : public StageTest {
 protected:
  void WriteHub() const {
    WriteNfo("B00", "C:\\XFER\\");
    WriteConfig(5);
    // Users 1..5: the hub, two nodes, a blank inside, zero bytes.
    WriteUserIO({"B00", "N01", "N02", std::string("N 1"), std::string(3, '\0')});
    MakeDirectory(Path("MSG"));
  }
  void WriteMergedMessages(const std::string& bytes) const {
    Write("ZMSMF.DAT", bytes);
    Write("ZMSMF.RLL", bytes);
  }
};

struct MergeCase {
  const char* name;
  std::string hub_log;
  std::string node_lines;  // "-": no ZMOPENG.OUT
  std::string merged;
};

TEST_F(Hubup2Test, MergesTheLogsWithoutTheirMarkers) {
  const std::vector<MergeCase> cases = {
      {"hub then node", "a\r\n~A\r\nb\r\n", "~A\r\nc\r\n~A\r\nd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
      {"only markers", "~A\r\n", "~A\r\n~A\r\n", ""},
      {"lookalikes kept", "~a\r\n ~A\r\n", "~A \r\n", "~a\r\n ~A\r\n~A \r\n"},
      {"last lines without CR LF", "a", "b", "a\r\nb\r\n"},
      {"Ctrl-Z ends each log", "a\r\n\x1a" "x\r\n", "b\r\n\x1a" "y", "a\r\nb\r\n"},
      {"no node lines", "a\r\n~A\r\n", "-", "a\r\n"},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHub();
    Write("ZMOPENG.DAT", c.hub_log);
    if (c.node_lines == "-") {
      std::remove(Path("ZMOPENG.OUT").c_str());
    } else {
      Write("ZMOPENG.OUT", c.node_lines);
    }
    Write("commands.log", "");
    const RunResult result = Run("HUBUP2.OVR");
    EXPECT_EQ(Read("ZMOPENG.BAD"), c.merged);
    // The copy of ZMOPENG.BAD did not run here; the marker went onto the old log.
    EXPECT_TRUE(Read("ZMOPENG.DAT").ends_with("~A\r\n"));
    EXPECT_EQ(Commands().front(), "echo Y | COPY ZMOPENG.BAD /B ZMOPENG.DAT >NUL");
    EXPECT_NE(result.output.find("Updateing Daily Logs"), std::string::npos);
  }
}

TEST_F(Hubup2Test, MissingHubLogKeepsTheNodesLines) {
  WriteHub();
  Write("ZMOPENG.BAD", "an earlier run's merge\r\n");
  Write("ZMOPENG.OUT", "~A\r\nnode line\r\n");
  Run("HUBUP2.OVR");
  EXPECT_EQ(Read("ZMOPENG.BAD"), "node line\r\n");
}

TEST_F(Hubup2Test, FilesEachMessageUnderItsRecipientsHomeSite) {
  WriteHub();
  Write("MSG/ZMSMF.N01", "before");
  const std::string to_n01 = Message(2, 'a');
  const std::string with_ctrl_z = Message(2, '\x1a');  // raw blocks: a Ctrl-Z is a byte
  const std::string to_hub = Message(1, 'c');
  const std::string to_n01_again = Message(2, 'd');
  const std::string to_minus_one = Message(-1, 'e');  // keeps the last site read (N01)
  const std::string blank_inside = Message(4, 'f');
  const std::string zero_site = Message(5, 'g');
  const std::string to_n02 = Message(3, 'h');
  WriteMergedMessages(to_n01 + with_ctrl_z + to_hub + to_n01_again + to_minus_one +
                      blank_inside + zero_site + to_n02 + "tail");
  const RunResult result = Run("HUBUP2.OVR");

  EXPECT_EQ(Read("MSG/ZMSMF.N01"),
            "before" + to_n01 + with_ctrl_z + to_n01_again + to_minus_one);
  EXPECT_EQ(Read("MSG/ZMSMF.N02"), to_n02);
  EXPECT_EQ(Read("MSG/ZMSMF.B00"), to_hub);
  // Home sites that are no plain extension name no file.
  EXPECT_EQ(ListDirectory(Path("MSG")),
            (std::vector<std::string>{"ZMSMF.B00", "ZMSMF.N01", "ZMSMF.N02"}));
  EXPECT_NE(result.output.find("Finding messages\n 8 \n"), std::string::npos) << result.output;
}

TEST_F(Hubup2Test, WithoutMsgNothingIsFiledAndTheReplyIsStillPacked) {
  WriteHub();
  std::remove(Path("MSG").c_str());
  WriteMergedMessages(Message(2, 'a'));
  const RunResult result = Run("HUBUP2.OVR");
  EXPECT_FALSE(Exists("MSG"));
  const std::vector<std::string> commands = Commands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
            (std::vector<std::string>{"COPY MSG\\ZMSMF.B00 /b ZMSMF.DAT",
                                      "COMPRESS ZIP C:\\XFER\\ HOST", "FIX.EXE"}));
  EXPECT_EQ(result.output.find("unexpected"), std::string::npos) << result.output;
}

TEST_F(Hubup2Test, RunsTheseCommandLines) {
  WriteHub();
  WriteNfo("B00", "");
  Run("HUBUP2.OVR");
  EXPECT_EQ(Commands(), (std::vector<std::string>{
                            "echo Y | COPY ZMOPENG.BAD /B ZMOPENG.DAT >NUL",
                            "COPY ZMSMF.OUT /B + ZMSMF.DAT ZMSMF.BAD >NUL",
                            "ECHO Y | COPY ZMSMF.BAD /B ZMSMF.DAT >NUL",
                            "ECHO Y | COPY ZMSMF.DAT /B ZMSMF.RLL >NUL",
                            "COPY MSG\\ZMSMF.B00 /b ZMSMF.DAT",
                            "COMPRESS ZIP  HOST",
                            "FIX.EXE",
                        }));
}

TEST_F(Hubup2Test, MissingSettingsEndTheRunBeforeTheDistribution) {
  WriteConfig(5);
  WriteUserIO({"B00", "N01"});
  MakeDirectory(Path("MSG"));
  WriteMergedMessages(Message(2, 'a'));
  const RunResult result = Run("HUBUP2.OVR");
  EXPECT_NE(result.output.find("unexpected Error:  53 at line:  11 "), std::string::npos)
      << result.output;
  EXPECT_FALSE(Exists("MSG/ZMSMF.N01"));
  EXPECT_EQ(Commands().back(), "ECHO Y | COPY ZMSMF.DAT /B ZMSMF.RLL >NUL");
}

// The hub's own messages go round once per run: ZMSMF.DAT is distributed,
// MSG\ZMSMF.B00 becomes ZMSMF.DAT and is emptied, so nothing multiplies.
TEST_F(Hubup2Test, HubMessagesDoNotMultiplyOverSeveralRuns) {
  if (!ShippedInterpreterPresent()) GTEST_SKIP() << "COMMAND.COM not built";
  WriteHub();
  const std::string to_hub = Message(1, 'c');
  const std::string to_n01 = Message(2, 'a');
  Write("ZMSMF.DAT", to_hub + to_n01);
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    Write("ZMSMF.OUT", run == 2 ? Message(3, 'h') : "");
    Run("HUBUP2.OVR", /*real_commands=*/true);
    EXPECT_EQ(Read("ZMSMF.DAT"), to_hub);
    EXPECT_EQ(Read("MSG/ZMSMF.B00"), "");
  }
  EXPECT_EQ(Read("MSG/ZMSMF.N01"), to_n01);
  EXPECT_EQ(Read("MSG/ZMSMF.N02"), Message(3, 'h'));
  EXPECT_EQ(Read("ZMOPENG.DAT"), "~A\r\n");
}

}  // namespace
}  // namespace kavro::testing
