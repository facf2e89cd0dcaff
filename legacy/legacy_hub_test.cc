// The older HUBUP2 run in a temporary game directory with a recording
// interpreter (the log copy then does not run: the merged log is read from
// ZMOPENG.BAD), and once with the shipped interpreter.
#include <string>
#include <vector>

#include "legacy/site_entry.h"
#include "lib/gamedata/records.h"
#include "tests/stage_testutil.h"

namespace kavro::testing {
namespace {

const char kProgram[] = "/legacy/hub/HUBUP2.OVR";

class LegacyHubTest : public StageTest {
 protected:
  void WriteHub() const {
    WriteNfo("B00", "C:\\XFER\\");
    WriteConfig(4);
    WriteUserIO({"B00", "N01", "N02", "N 1"});
    MakeDirectory(Path("MSG"));
  }
  RunResult RunOlder(bool real_commands = false) const {
    return Run(BinDir() + kProgram, real_commands);
  }
  // What the older build appends for `message`.
  static std::string Entry(const std::string& message) {
    MessageRecord record;
    record.bytes.fill(0);
    std::copy(message.begin(), message.end(), record.bytes.begin());
    return legacy::SiteEntry(record);
  }
};

TEST_F(LegacyHubTest, MergesTheNodesOldFileWithoutAnyMarker) {
  struct Case {
    const char* name;
    std::string hub_log;
    std::string node_lines;  // "-": no ZMOPENG.OLD
    std::string merged;
  };
  // Markers are dropped from both inputs, wherever they stand, and the hub's lines come before the
  // node's. Without ZMOPENG.OLD the run goes on with the hub's lines alone.
  for (const Case& c : std::vector<Case>{
           {"hub then node", "a\r\n~A\r\nb\r\n", "~A\r\nc\r\n", "a\r\nb\r\nc\r\n"},
           {"only markers", "~A\r\n", "~A\r\n~A\r\n", ""},
           {"no ZMOPENG.OLD", "a\r\n~A\r\n", "-", "a\r\n"},
       }) {
    SCOPED_TRACE(c.name);
    WriteHub();
    Write("ZMOPENG.DAT", c.hub_log);
    Write("ZMOPENG.OUT", "the current build's file\r\n");  // not read by this build
    if (c.node_lines == "-") {
      // The rounds share one directory, so the file written by the round before has to go.
      std::remove(Path("ZMOPENG.OLD").c_str());
    } else {
      Write("ZMOPENG.OLD", c.node_lines);
    }
    Write("commands.log", "");
    const RunResult result = RunOlder();
    EXPECT_EQ(Read("ZMOPENG.BAD"), c.merged);
    EXPECT_EQ(Read("ZMOPENG.DAT"), c.hub_log);  // no marker appended
    // The log copy is the only outside command.
    EXPECT_EQ(Commands(),
              std::vector<std::string>{"echo Y | COPY ZMOPENG.BAD /B ZMOPENG.DAT >NUL"});
    EXPECT_NE(result.output.find("Updateing Daily Logs"), std::string::npos);
    EXPECT_EQ(result.output.find("Finding messages"), std::string::npos) << result.output;
  }
}

TEST_F(LegacyHubTest, FilesSixPieceEntriesAndLeavesTheMessageFile) {
  WriteHub();
  Write("MSG/ZMSMF.N01", "before");
  std::string to_n01 = Message(2, 'a');
  // Sets the second number of the entry, the int16 at +163, to a negative value, so that this
  // entry has items of different widths.
  to_n01.replace(163, 2, I16Bytes(-12));
  const std::string to_hub = Message(1, 'c');
  const std::string to_n01_again = Message(2, 'd');
  const std::string to_n02 = Message(3, 'h');
  // The four bytes of "tail" make no whole record: 4 * 186 + 4 = 748 bytes still count as four
  // messages.
  const std::string messages = to_n01 + to_hub + to_n01_again + to_n02 + "tail";
  Write("ZMSMF.DAT", messages);
  const RunResult result = RunOlder();
  // Entries go after what the file already held and keep the order of ZMSMF.DAT, even with a
  // message for another site between them.
  EXPECT_EQ(Read("MSG/ZMSMF.N01"), "before" + Entry(to_n01) + Entry(to_n01_again));
  // The fixed pieces are 76 + 85 + 12 + 9 = 182 bytes, and the two items add 3 + 4.
  EXPECT_EQ(Entry(to_n01).size(), 189u);  // " 2 " and "-12 "
  EXPECT_EQ(Read("MSG/ZMSMF.B00"), Entry(to_hub));
  EXPECT_EQ(Read("MSG/ZMSMF.N02"), Entry(to_n02));
  EXPECT_EQ(Read("ZMSMF.DAT"), messages);
  EXPECT_FALSE(Exists("ZMSMF.RLL"));
  EXPECT_FALSE(Exists("ZMSMF.BAD"));
  // Only user 1 has B00 as home site; -1 closes the list.
  EXPECT_EQ(Read("USER.OLD"), " 1 \r\n-1\r\n");  // the hub's own users
  EXPECT_EQ(result.output.find("unexpected"), std::string::npos) << result.output;
}

// No rule passes over a message: the run ends at the first one that fails,
// and what was filed before stays.
TEST_F(LegacyHubTest, AMessageThatCannotBeFiledEndsTheRun) {
  struct Case {
    const char* name;
    int recipient;  // of the second message
    bool msg_dir;
    const char* line;
  };
  // The step in each line tells which call failed: the User.IO read reports under 11, the opening
  // of a site file under 154. User -1 would be record 0, and records count from 1. Without MSG the
  // first message already fails, whatever the second one's recipient.
  for (const Case& c : std::vector<Case>{
           {"recipient -1", -1, true, "unexpected Error:  63 at line:  11 "},
           {"home site with a blank", 4, true, "unexpected Error:  64 at line:  154 "},
           {"no MSG directory", 3, false, "unexpected Error:  76 at line:  154 "},
       }) {
    SCOPED_TRACE(c.name);
    WriteHub();
    // The site files go first, because remove() takes away a directory only when it is empty.
    for (const char* name : {"MSG/ZMSMF.N01", "MSG/ZMSMF.N02"}) std::remove(Path(name).c_str());
    if (!c.msg_dir) std::remove(Path("MSG").c_str());
    const std::string first = Message(2, 'a');
    // The third message could be filed in the first two cases, so a missing ZMSMF.N02 shows that
    // the run stopped at the second.
    Write("ZMSMF.DAT", first + Message(c.recipient, 'b') + Message(3, 'z'));
    const RunResult result = RunOlder();
    // A run ended by a failure still exits with 0; only the printed line tells it apart.
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.output.find(c.line), std::string::npos) << result.output;
    if (c.msg_dir) {
      EXPECT_EQ(ListDirectory(Path("MSG")), std::vector<std::string>{"ZMSMF.N01"});
      EXPECT_EQ(Read("MSG/ZMSMF.N01"), Entry(first));
    } else {
      EXPECT_FALSE(Exists("MSG"));
    }
  }
}

TEST_F(LegacyHubTest, MissingSettingsEndTheRunAfterTheLogMerge) {
  // WriteHub is not used here because it would write KAVRO.NFO, the file this test needs absent.
  WriteConfig(4);
  WriteUserIO({"B00", "N01"});
  MakeDirectory(Path("MSG"));
  Write("ZMOPENG.DAT", "a\r\n");
  Write("ZMSMF.DAT", Message(2, 'a'));
  const RunResult result = RunOlder();
  EXPECT_NE(result.output.find("unexpected Error:  53 at line:  11 "), std::string::npos)
      << result.output;
  EXPECT_EQ(Read("ZMOPENG.BAD"), "a\r\n");
  // The settings are read before ZMSMF.DAT is opened, so the waiting message is not filed.
  EXPECT_EQ(ListDirectory(Path("MSG")), std::vector<std::string>{});
}

TEST_F(LegacyHubTest, WholeRunWithTheShippedInterpreter) {
  if (!ShippedInterpreterPresent()) GTEST_SKIP() << "COMMAND.COM not built";
  WriteHub();
  Write("ZMOPENG.DAT", "a\r\n~A\r\nb\r\n");
  Write("ZMOPENG.OLD", "~A\r\nc\r\n");
  Write("ZMSMF.DAT", Message(2, 'a'));
  RunOlder(/*real_commands=*/true);
  // With a real COPY the merged log reaches ZMOPENG.DAT, which the recording interpreter leaves as
  // it was.
  EXPECT_EQ(Read("ZMOPENG.DAT"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(Read("MSG/ZMSMF.N01"), Entry(Message(2, 'a')));
  EXPECT_EQ(Read("ZMSMF.DAT"), Message(2, 'a'));
}

}  // namespace
}  // namespace kavro::testing
