// The two older NODEUP2 builds run in a temporary game directory with a
// recording interpreter, and with the shipped one where files must go.
#include <string>
#include <vector>

#include "tests/stage_testutil.h"

namespace kavro::testing {
namespace {

struct Build {
  const char* name;
  const char* program;  // below build/bin
  bool deletes_out_files;
};
const Build kBuilds[] = {
    {"build 1", "/legacy/node1/NODEUP2.OVR", true},
    {"build 2", "/legacy/node2/NODEUP2.OVR", false},
};

class LegacyNodeTest : public StageTest {
 protected:
  // The node is N01, home site of user 1 only, so messages to user 1 are local and those to users
  // 2 and 3 are outgoing.
  void WriteSite(std::string_view transfer_dir = "C:\\XFER\\") const {
    WriteNfo("N01", transfer_dir);
    WriteConfig(3);
    WriteUserIO({"N01", "B00", "N02"});
  }
  RunResult RunBuild(const Build& build, bool real_commands = false) const {
    return Run(BinDir() + build.program, real_commands);
  }
};

TEST_F(LegacyNodeTest, CopiesTheLogsItemsAfterTheFirstMarkerAsLines) {
  struct Case {
    const char* name;
    std::string log;
    std::string expected;
  };
  // The log is read item by item, not line by line. In the second case the items are a, b, ~A, x,
  // y, z, and copying starts at x, in the middle of a line. Only the first marker is swallowed,
  // and ~a does not count as one.
  const std::vector<Case> cases = {
      {"a line b, c gives two lines", "a\r\n~A\r\nb, c\r\n", "b\r\nc\r\n"},
      {"a marker item ends the skipping", "a, b\r\n~A, x,y\r\nz\r\n", "x\r\ny\r\nz\r\n"},
      {"quotes keep commas", "~A\r\n\"p, q\",r\r\n", "p, q\r\nr\r\n"},
      {"later markers are copied", "~A\r\nb\r\n~A\r\n", "b\r\n~A\r\n"},
      {"no marker", "a, b\r\n~a\r\n", ""},
  };
  for (const Build& build : kBuilds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(build.name) + ": " + c.name);
      WriteSite();
      Write("ZMOPENG.DAT", c.log);
      // Old content shows that the file is written anew even when nothing is copied, as in the
      // case without a marker.
      Write("ZMOPENG.OLD", "stale\r\n");
      Write("ZMOPENG.OUT", "an earlier run's\r\n");
      RunBuild(build);
      EXPECT_EQ(Read("ZMOPENG.OLD"), c.expected);
      EXPECT_EQ(Read("ZMOPENG.DAT"), c.log);
      // Not written by these builds; the recorder deletes nothing.
      EXPECT_EQ(Read("ZMOPENG.OUT"), "an earlier run's\r\n");
    }
  }
}

TEST_F(LegacyNodeTest, StagesAndPacksWithTheseCommandLines) {
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    WriteSite();
    Write("commands.log", "");
    RunBuild(build);
    std::vector<std::string> expected = {
        "EXTERN",
        "ECHO Y | copy ZMSMF.OUT KAVRO.TMP",
        "ECHO Y | copy ZMOPENG.OUT KAVRO.TMP",
    };
    // The DEL has to come after both copies, or there would be nothing left to stage, and it comes
    // before the packing.
    if (build.deletes_out_files) expected.push_back("DEL *.OUT");
    expected.push_back("COMPRESS ZIP C:\\XFER\\");
    EXPECT_EQ(Commands(), expected);
  }
}

// The split is the current build's; the message file is not replaced.
TEST_F(LegacyNodeTest, SplitsIntoZmsmfInAndLeavesZmsmfDat) {
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    WriteSite();
    // Only the middle message is local to N01; the outer two are outgoing.
    const std::string messages = Message(2, 'b') + Message(1, 'a') + Message(3, 'd');
    Write("ZMSMF.DAT", messages);
    RunBuild(build);
    const std::string zero(186, '\0');
    EXPECT_EQ(Read("ZMSMF.DAT"), messages);
    // Each message keeps its record number in the split, and the slots of the other kind before it
    // are zero. ZMSMF.in ends with record 2, its last local message, so it has no third record.
    EXPECT_EQ(Read("ZMSMF.in"), zero + Cleared(Message(1, 'a')));
    EXPECT_EQ(Read("ZMSMF.OUT"), Cleared(Message(2, 'b')) + zero + Cleared(Message(3, 'd')));
    EXPECT_EQ(Read("USER.OLD"), " 1 \r\n-1\r\n");
  }
}

TEST_F(LegacyNodeTest, OnlyBuild1DeletesTheOutFiles) {
  if (!ShippedInterpreterPresent()) GTEST_SKIP() << "COMMAND.COM not built";
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    WriteSite("");
    MakeDirectory(Path("KAVRO.TMP"));
    Write("ZMOPENG.DAT", "old\r\n~A\r\nnew\r\n");
    Write("ZMOPENG.OUT", "an earlier run's\r\n");
    // No command names this file, so its loss shows that build 1 deletes by pattern and not just
    // the files it staged.
    Write("OTHER.OUT", "x");
    const std::string messages = Message(1, 'a') + Message(3, 'd');
    Write("ZMSMF.DAT", messages);
    // Both builds share the directory, so every .OUT file checked below is written again, by the
    // test or by the run, after build 1 has deleted it.
    RunBuild(build, /*real_commands=*/true);
    for (const char* name : {"ZMSMF.OUT", "ZMOPENG.OUT", "OTHER.OUT"}) {
      EXPECT_EQ(Exists(name), !build.deletes_out_files) << name;
    }
    EXPECT_EQ(Read("ZMSMF.DAT"), messages);
    // The name ends in .in, so the DEL of build 1 does not touch it.
    EXPECT_TRUE(Exists("ZMSMF.in"));
    EXPECT_EQ(Read("ZMOPENG.OLD"), "new\r\n");
  }
}

}  // namespace
}  // namespace kavro::testing
