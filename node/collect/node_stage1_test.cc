#include "node/collect/node_stage1.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/net_config.h"
#include "node/collect/change_scan.h"
#include "node/collect/nodeup1_state.h"
#include "node/collect/node_world_testutil.h"
#include "platform/screen.h"
#include "tests/testutil.h"

namespace kavro::nodeup1 {
namespace {

using testing::PutEntity;
using testing::RecordBuilder;

// KAVRO.NFO with 31 items, one per line.
std::string NfoText(std::vector<std::string> items) {
  // Padding starts after the items given: ten items get item11 to item31. It counts lines, so a
  // line that the reader splits pushes the last one beyond item 31.
  for (int i = static_cast<int>(items.size()) + 1; i <= kNetConfigItemCount; ++i) {
    items.push_back("item" + std::to_string(i));
  }
  std::string text;
  for (const std::string& item : items) text += item + "\r\n";
  return text;
}

std::string Nfo(const std::string& site, const std::string& first_day, const std::string& transfer) {
  return NfoText({site, first_day, "i3", "i4", "i5", "i6", "i7", "i8", "i9", transfer});
}

// The stage run in this process. There is never a NODEUP2.OVR here, so the
// run ends at the hand-over with code 53 at step 104 instead of replacing
// the test.
class NodeStage1Test : public testing::GameDirTest {
 protected:
  NodeStage1Test() {
    ResetNodeStage1();
    testing::MakeDirectory(Path("KAVRO.TMP"));
    // A command interpreter that records its arguments and does the one copy
    // whose result the run is judged by.
    Write("comspec.sh",
          "#!/bin/sh\n"
          "printf '%s %s\\n' \"$1\" \"$2\" >> \"" + Path("commands.log") + "\"\n"
          "if [ \"$2\" = 'Copy ID \\KAVRO.TMP' ]; then cp ID \"$KAVRO_ROOT/KAVRO.TMP/ID\"; fi\n");
    chmod(Path("comspec.sh").c_str(), 0755);
    const char* old = std::getenv("COMSPEC");
    had_comspec_ = old != nullptr;
    if (had_comspec_) old_comspec_ = old;
    setenv("COMSPEC", Path("comspec.sh").c_str(), 1);
    testing::WriteConfig(dir_.path(), {.sectors = 3, .users = 3, .ships = 3, .ports = 3, .planets = 3});
    testing::WriteEmptyGameFiles(dir_.path());
    Write("Skarvani.dat", "s");
    Write("aliens.dat", "a");
    Write("KAVRO.NFO", Nfo("B00", "NO", "C:\\XFER\\"));
  }
  ~NodeStage1Test() override {
    if (had_comspec_) {
      setenv("COMSPEC", old_comspec_.c_str(), 1);
    } else {
      unsetenv("COMSPEC");
    }
    ResetNodeStage1();
  }

  void Run() { RunProgram({std::string(kProgramName), true}, RunNodeStage1); }
  std::string Screen1() { return Screen::Get().RowText(1); }
  // Writes only the live record, with one nonzero byte to set it apart from its baseline.
  void Changed(ChangeKind kind, int n) {
    PutEntity(dir_.path(), kind, true, n, RecordBuilder(kind).Byte(kind == ChangeKind::kSector ? 50 : 10, 1).bytes());
  }
  std::vector<std::string> Commands() {
    std::vector<std::string> lines;
    std::string log = Read("commands.log");
    for (size_t at = 0; at < log.size();) {
      const size_t end = log.find('\n', at);
      lines.push_back(log.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }

  bool had_comspec_ = false;
  std::string old_comspec_;
};

const std::vector<std::string> kUsualCommands = {
    "/C if exist KAVRO.ASD DEL KAVRO.ASD",
    "/C if exist KAVRO.ARV DEL KAVRO.ARV",
    "/C Copy ID \\KAVRO.TMP",
    "/C COMPRESS NO C:\\XFER\\",
};

// Rlength.DAT lists user, corporation, planet, port, sector and ship, here 3 users, 1 port and 1
// ship. Port 4 counts although the configuration says 3, as the port scan goes one past the count.
TEST_F(NodeStage1Test, WholeRunUpToAMissingNextStage) {
  for (int n : {1, 2, 3}) Changed(ChangeKind::kUser, n);
  Changed(ChangeKind::kShip, 2);
  Changed(ChangeKind::kPort, 4);  // PortCount + 1
  Run();
  EXPECT_EQ(Screen1(), "unexpected Error:  53 at line:  104");
  EXPECT_EQ(Read("ID"), "B00\r\n");
  EXPECT_EQ(Read("KAVRO.TMP/ID"), "B00\r\n");
  EXPECT_EQ(Read("Rlength.DAT"), " 3 \r\n 0 \r\n 0 \r\n 1 \r\n 0 \r\n 1 \r\n");
  EXPECT_EQ(Read("ZMUSER.WHT").size(), 3 * kUserChangeLength);
  EXPECT_EQ(Read("ZMPORT.WHT").size(), kPortChangeLength);
  EXPECT_EQ(Commands(), kUsualCommands);
  EXPECT_FALSE(Exists("Firstday"));
  EXPECT_EQ(Read("KAVRO.NFO"), Nfo("B00", "NO", "C:\\XFER\\"));
  EXPECT_EQ(Read("Skarvani.dat"), "s");  // present files are left alone
}

TEST_F(NodeStage1Test, FirstDayLeavesTheMarkerAndRewritesTheSettings) {
  Write("KAVRO.NFO", NfoText({"  B00  ", "YES", "\"  quoted, with comma\"", "\"C:\\Q\\\"", "i5,i6", "", "i8",
                              "i9", "i10", "C:\\XFER\\"}));
  Run();
  EXPECT_TRUE(Exists("Firstday"));
  EXPECT_EQ(Read("Firstday"), "");
  // Items come back one per line as read: blanks trimmed, quotes gone where
  // the item reads back the same without them, item 2 now NO.
  // "i5,i6" moved every later item up by one, so item31 was never read.
  std::string expected = "B00\r\nNO\r\n\"  quoted, with comma\"\r\nC:\\Q\\\r\ni5\r\ni6\r\n\r\ni8\r\ni9\r\ni10\r\nC:\\XFER\\\r\n";
  for (int i = 11; i <= 30; ++i) expected += "item" + std::to_string(i) + "\r\n";
  EXPECT_EQ(Read("KAVRO.NFO"), expected);
  EXPECT_EQ(Read("ID"), "B00\r\n");
  EXPECT_EQ(Commands().back(), "/C COMPRESS NO i10");
}

TEST_F(NodeStage1Test, OnlyAnExactYesIsAFirstDay) {
  // The quotes keep the blank after YES, so it fails the comparison just as lower case does. The
  // old marker has to go in all three cases.
  for (const char* flag : {"yes", "\"YES \"", "NO"}) {
    SCOPED_TRACE(flag);
    ResetNodeStage1();
    Write("Firstday", "");  // an earlier first day's marker
    const std::string nfo = Nfo("B00", flag, "");
    Write("KAVRO.NFO", nfo);
    Run();
    EXPECT_FALSE(Exists("Firstday"));
    EXPECT_EQ(Read("KAVRO.NFO"), nfo);
  }
}

// Step 101 runs after the settings and before step 104, which is why the marker exists while the
// old change file is untouched.
TEST_F(NodeStage1Test, MissingGameFileEndsBeforeTheChangeFiles) {
  std::remove(testing::PathAnyCase(dir_.path(), "ZMPORT.DAT").c_str());
  Write("KAVRO.NFO", Nfo("B00", "YES", ""));
  Write("ZMUSER.WHT", "old");
  Run();
  EXPECT_EQ(Screen1(), std::string(kMissingGameFilesMessage));
  // The first day happened before the check.
  EXPECT_TRUE(Exists("Firstday"));
  EXPECT_EQ(Read("KAVRO.NFO"), Nfo("B00", "NO", ""));
  EXPECT_EQ(Read("ZMUSER.WHT"), "old");
  EXPECT_FALSE(Exists("ID"));
  EXPECT_FALSE(Exists("Rlength.DAT"));
  EXPECT_TRUE(Commands().empty());
}

// The settings fail under 1011 before step 104 has begun, so the restart rule resumes there. The
// configuration was read earlier, so user 1 is still scanned, while the empty settings give a
// blank ID and no transfer directory.
TEST_F(NodeStage1Test, MissingSettingsResumeAtTheChangeScan) {
  std::remove(Path("KAVRO.NFO").c_str());
  std::remove(Path("Skarvani.dat").c_str());
  std::remove(testing::PathAnyCase(dir_.path(), "ZMPORT.DAT").c_str());
  Changed(ChangeKind::kUser, 1);
  Run();
  EXPECT_EQ(Screen1(), "unexpected Error:  53 at line:  104");
  // Steps 101 to 103 were skipped: no presence message, nothing created.
  EXPECT_FALSE(Exists("Skarvani.dat"));
  EXPECT_EQ(Read("ID"), "\r\n");
  EXPECT_EQ(Commands().back(), "/C COMPRESS NO ");
  EXPECT_EQ(Read("ZMUSER.WHT").size(), kUserChangeLength);
  EXPECT_FALSE(Exists("KAVRO.NFO"));
}

// The fourth item is missing, so the read fails and the run resumes at step 104 with B01 already
// stored.
TEST_F(NodeStage1Test, TooFewSettingsKeepTheItemsRead) {
  Write("KAVRO.NFO", "B01\r\nYES\r\n3\r\n");
  Run();
  EXPECT_EQ(Read("ID"), "B01\r\n");
  EXPECT_FALSE(Exists("Firstday"));  // the reading stopped before the first-day step
  EXPECT_EQ(Read("KAVRO.NFO"), "B01\r\nYES\r\n3\r\n");
}

// The failure rule writes the file and resumes at the next step. The second run removes both
// files, so the rules of steps 102 and 103 must work one after the other.
TEST_F(NodeStage1Test, MissingSkarvaniAndAliensAreCreatedAsZeroBytes) {
  std::remove(Path("Skarvani.dat").c_str());
  Run();
  EXPECT_EQ(Read("Skarvani.dat"), std::string(4180, '\0'));
  EXPECT_EQ(Read("aliens.dat"), "a");

  ResetNodeStage1();
  std::remove(Path("Skarvani.dat").c_str());
  std::remove(Path("aliens.dat").c_str());
  Run();
  EXPECT_EQ(Read("Skarvani.dat"), std::string(4180, '\0'));
  EXPECT_EQ(Read("aliens.dat"), std::string(4180, '\0'));
  EXPECT_EQ(Screen1(), "unexpected Error:  53 at line:  104");
}

// With all counts zero no user is scanned, but port 1 is, being the count plus one, and so is
// corporation 50, whose range does not come from these counts.
TEST_F(NodeStage1Test, MissingConfigurationCountsZero) {
  std::remove(testing::PathAnyCase(dir_.path(), "ZMCFIG.DAT").c_str());
  Changed(ChangeKind::kUser, 1);
  Changed(ChangeKind::kPort, 1);
  Changed(ChangeKind::kCorp, 50);
  Run();
  EXPECT_TRUE(testing::FileExists(testing::PathAnyCase(dir_.path(), "ZMCFIG.DAT")));
  EXPECT_EQ(Read("Rlength.DAT"), " 0 \r\n 1 \r\n 0 \r\n 1 \r\n 0 \r\n 0 \r\n");
}

TEST_F(NodeStage1Test, FailureInTheScanStartsStepOneHundredFourAgainFromEmpty) {
  for (int n : {1, 3}) Changed(ChangeKind::kUser, n);
  Changed(ChangeKind::kShip, 3);
  int failures = 0;
  State().scan_probe = [&](ChangeKind kind, int n) {
    if (kind == ChangeKind::kShip && n == 2 && failures++ == 0) Raise(kDeviceIoError);
  };
  Run();
  EXPECT_EQ(failures, 2);
  EXPECT_EQ(Read("ZMUSER.WHT").size(), 2 * kUserChangeLength);
  EXPECT_EQ(Read("ZMSHIP.WHT").size(), kShipChangeLength);
  EXPECT_EQ(Read("Rlength.DAT"), " 2 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n");
  EXPECT_EQ(Commands(), kUsualCommands);
}

TEST_F(NodeStage1Test, RecurringScanFailureEndsAfterTheRestartBound) {
  int visits = 0;
  State().scan_probe = [&](ChangeKind kind, int) {
    if (kind == ChangeKind::kShip) {
      ++visits;
      Raise(kDeviceIoError);
    }
  };
  Run();
  EXPECT_EQ(visits, 1 + kMaxStep104Restarts);
  EXPECT_EQ(Screen1(), "unexpected Error:  57 at line:  1011");
  EXPECT_FALSE(Exists("ID"));
  EXPECT_TRUE(Commands().empty());
}

// The packing command is 12 + 113 = 125 characters before the /C is added, and running it raises
// code 5. The step is then 104 and not 1011, so there is no restart.
TEST_F(NodeStage1Test, FailureOfStepOneHundredFourItselfEndsTheRun) {
  Write("KAVRO.NFO", Nfo("B00", "NO", std::string(113, 'X')));
  Run();
  EXPECT_EQ(Screen1(), "unexpected Error:  5 at line:  104");
  EXPECT_EQ(Read("ID"), "B00\r\n");
  EXPECT_TRUE(Exists("Rlength.DAT"));
  EXPECT_EQ(Commands().size(), 3u);  // the packing command never ran
}

}  // namespace
}  // namespace kavro::nodeup1
