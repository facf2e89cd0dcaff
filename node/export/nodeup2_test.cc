// NODEUP2 run in a temporary game directory with a recording interpreter.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/stage_testutil.h"

namespace kavro::testing {
namespace {

class Nodeup2Test : public StageTest {
 protected:
  void WriteSite() const {
    WriteNfo("N01", "C:\\XFER\\");
    WriteConfig(3);
    WriteUserIO({"N01", "B00", "N02"});
  }
  // What NODEUP1's COMPRESS NO leaves for the second stage.
  void WriteStagingStarted() const {
    MakeDirectory(Path("KAVRO.TMP/JOURNAL"));
    Write("KAVRO.TMP/JOURNAL/PACK.OK", "");
  }
};

struct LogCase {
  const char* name;
  std::string log;
  std::string expected;
};

TEST_F(Nodeup2Test, ExtractsTheLinesAfterTheFirstMarker) {
  // The marker test is exact equality, so another case or an added blank makes an ordinary line.
  // Lines are written back with CR LF, which is why the unterminated c gains one. The literal is
  // split after \x1a because the hex escape would otherwise take c as a further digit.
  const std::vector<LogCase> cases = {
      {"later markers are copied", "a\r\n~A\r\nb\r\n~A\r\nc\r\n", "b\r\n~A\r\nc\r\n"},
      {"no marker", "a\r\nb\r\n", ""},
      {"marker is the last line", "a\r\n~A\r\n", ""},
      {"lookalikes are ordinary lines", "~a\r\n ~A\r\n~A \r\nx\r\n~A\r\n~a\r\n ~A\r\n~A \r\n",
       "~a\r\n ~A\r\n~A \r\n"},
      {"last line without CR LF", "~A\r\nb\r\nc", "b\r\nc\r\n"},
      {"the log ends at its first Ctrl-Z", "~A\r\nb\r\n\x1a" "c\r\n", "b\r\n"},
      {"empty log", "", ""},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSite();
    Write("ZMOPENG.DAT", c.log);
    Write("ZMOPENG.OUT", "stale\r\n");
    Run("NODEUP2.OVR");
    EXPECT_EQ(Read("ZMOPENG.OUT"), c.expected);
    EXPECT_EQ(Read("ZMOPENG.DAT"), c.log);  // the daily log is never changed
  }
}

// Opening the log fails before the extract is opened for output, so the earlier text is not
// emptied. The failure rule then resumes at the pack step, whose first command is EXTERN.
TEST_F(Nodeup2Test, MissingLogLeavesTheEarlierExtractAndGoesOn) {
  WriteSite();
  Write("ZMOPENG.OUT", "earlier\r\n");
  Run("NODEUP2.OVR");
  EXPECT_EQ(Read("ZMOPENG.OUT"), "earlier\r\n");
  EXPECT_FALSE(Exists("ZMOPENG.DAT"));
  EXPECT_EQ(Commands().front(), "EXTERN");
}

TEST_F(Nodeup2Test, SplitsMessagesByTheRecipientsHomeSite) {
  WriteSite();
  const std::string to_local = Message(1, 'a');
  const std::string to_hub = Message(2, 'b');
  // Recipient -1 equals the end line of USER.OLD, but the list reader stops there without storing
  // it, so this message goes out like one to an unlisted user.
  const std::string to_nobody = Message(-1, 'c');
  const std::string to_other_node = Message(3, 'd');
  const std::string to_user_zero = Message(0, 'e');
  // A partial record at the end is not a message.
  Write("ZMSMF.DAT", to_hub + to_local + to_nobody + to_other_node + to_user_zero +
                         std::string(42, 'z'));
  // Earlier runs' records must not come back.
  Write("ZMSMF.OUT", std::string(8 * 186, 'o'));
  // Eight old records outnumber the five of this run, so leftovers would show past the end as well
  // as in the gaps.
  Write("ZMSMF.in", std::string(8 * 186, 'i'));
  Run("NODEUP2.OVR");

  EXPECT_EQ(Read("USER.OLD"), " 1 \r\n-1\r\n");
  const std::string zero(186, '\0');
  // The local message was record 2, so ZMSMF.in starts with one zero record and ZMSMF.OUT has its
  // zero record in second place. The recording interpreter does not carry out the REN, so ZMSMF.in
  // is still there.
  EXPECT_EQ(Read("ZMSMF.in"), zero + Cleared(to_local));
  EXPECT_EQ(Read("ZMSMF.OUT"), Cleared(to_hub) + zero + Cleared(to_nobody) +
                                   Cleared(to_other_node) + Cleared(to_user_zero));
}

// With no messages the split loop is never entered, so the empty files come from OpenSplitFiles
// alone, which also drops the old outgoing record.
TEST_F(Nodeup2Test, EmptyMessageFileRoutesNothing) {
  WriteSite();
  Write("ZMSMF.OUT", Message(3, 'o'));
  Run("NODEUP2.OVR");
  EXPECT_TRUE(Exists("ZMSMF.DAT"));
  EXPECT_EQ(Read("ZMSMF.OUT"), "");
  EXPECT_EQ(Read("ZMSMF.in"), "");
}

TEST_F(Nodeup2Test, StagesAndPacksWithTheseCommandLines) {
  struct Case {
    std::string transfer_dir;
    std::string pack_line;
  };
  for (const Case& c : std::vector<Case>{{"C:\\XFER\\", "COMPRESS ZIP C:\\XFER\\"},
                                         {"", "COMPRESS ZIP "}}) {
    WriteSite();
    WriteNfo("N01", c.transfer_dir);
    WriteStagingStarted();
    Write("KAVRO.TMP/ZMSMF.OUT", "");  // what the recorded copy would have staged
    Write("commands.log", "");
    Run("NODEUP2.OVR");
    EXPECT_EQ(Commands(), (std::vector<std::string>{
                              "EXTERN",
                              "ECHO Y | copy NEWUSER.IO KAVRO.TMP",
                              "ECHO Y | copy ZMSMF.OUT KAVRO.TMP",
                              "ECHO Y | copy ZMOPENG.OUT KAVRO.TMP",
                              "DEL ZMSMF.DAT",
                              "REN ZMSMF.IN ZMSMF.DAT",
                              c.pack_line,
                          }));
  }
}

// The letters leave ZMSMF.DAT only when everything for the hub stands staged
// and no write of the packing has failed.
TEST_F(Nodeup2Test, NoCutAndNoPackingUnlessTheStagingIsWhole) {
  struct Case {
    const char* name;
    bool staging_started;
    std::string staged_letters;  // "-" for none
  };
  for (const Case& c : std::vector<Case>{
           {"a write failed since the packing began", false, std::string(186, 'x')},
           {"the letters did not reach KAVRO.TMP", true, "-"},
           {"only part of them did", true, std::string(100, 'x')},
       }) {
    SCOPED_TRACE(c.name);
    WriteSite();
    if (c.staging_started) WriteStagingStarted();
    if (c.staged_letters != "-") Write("KAVRO.TMP/ZMSMF.OUT", c.staged_letters);
    Write("ZMSMF.DAT", Message(2, 'b'));
    Write("commands.log", "");
    const RunResult result = Run("NODEUP2.OVR");
    EXPECT_NE(result.output.find("nothing was packed"), std::string::npos) << result.output;
    EXPECT_EQ(Commands(), (std::vector<std::string>{"EXTERN", "ECHO Y | copy NEWUSER.IO KAVRO.TMP",
                                                    "ECHO Y | copy ZMSMF.OUT KAVRO.TMP",
                                                    "ECHO Y | copy ZMOPENG.OUT KAVRO.TMP"}));
    EXPECT_EQ(Read("ZMSMF.DAT"), Message(2, 'b'));
    EXPECT_FALSE(Exists("KAVRO.TMP/JOURNAL/CUT"));
    std::filesystem::remove_all(Path("KAVRO.TMP"));
  }
}

TEST_F(Nodeup2Test, SettingsFailuresEndTheRunBeforeTheSplit) {
  struct Case {
    const char* name;
    int nfo_items;  // 0: no KAVRO.NFO
    const char* line;
  };
  // Both failures arise while KAVRO.NFO is read, after EXTERN has run, and 21 is kLibraryStep. The
  // reader takes 31 items, so 30 run out one short.
  for (const Case& c : std::vector<Case>{
           {"missing settings", 0, "unexpected Error:  53 at line:  21 "},
           {"30 items", 30, "unexpected Error:  62 at line:  21 "},
       }) {
    SCOPED_TRACE(c.name);
    WriteConfig(3);
    WriteUserIO({"N01"});
    if (c.nfo_items > 0) WriteNfo("N01", "", c.nfo_items);
    Write("ZMSMF.DAT", Message(2, 'b'));
    Write("commands.log", "");
    const RunResult result = Run("NODEUP2.OVR");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.output.find(c.line), std::string::npos) << result.output;
    EXPECT_EQ(Commands(), std::vector<std::string>{"EXTERN"});
    EXPECT_EQ(Read("ZMSMF.DAT"), Message(2, 'b'));
  }
}

TEST_F(Nodeup2Test, WholeRunWithTheShippedInterpreter) {
  if (!ShippedInterpreterPresent()) GTEST_SKIP() << "COMMAND.COM not built";
  WriteSite();
  WriteStagingStarted();
  Write("ZMOPENG.DAT", "old\r\n~A\r\nnew\r\n");
  Write("NEWUSER.IO", "player\r\n");
  Write("ZMSMF.DAT", Message(1, 'a') + Message(3, 'd'));
  Run("NODEUP2.OVR", /*real_commands=*/true);
  EXPECT_EQ(Read("ZMSMF.DAT"), Cleared(Message(1, 'a')));
  EXPECT_FALSE(Exists("ZMSMF.in"));
  EXPECT_EQ(Read("ZMOPENG.DAT"), "old\r\n~A\r\nnew\r\n");
}

}  // namespace
}  // namespace kavro::testing
