#include "outside/journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/env.h"
#include "tests/testutil.h"

namespace kavro::testing {
namespace {

class JournalTest : public GameDirTest {
 protected:
  // The old state, and the new files written aside as a commit leaves them.
  void WriteStart() {
    Write("a", "old a");
    Write("c", "doomed");
    Write("new-a", "new a");
    MakeDirectory(Path("tree/sub"));
    Write("tree/sub/x", "x");
  }
  JournaledChange Change() const {
    JournaledChange change;
    change.Rename(Path("new-a"), Path("a"));
    change.Delete(Path("c"));
    change.Link(Path("a"), Path("also-a"));
    change.RemoveTree(Path("tree"));
    return change;
  }
  void ExpectDone() {
    EXPECT_EQ(Read("a"), "new a");
    EXPECT_EQ(Read("also-a"), "new a");
    EXPECT_FALSE(Exists("new-a"));
    EXPECT_FALSE(Exists("c"));
    EXPECT_FALSE(Exists("tree"));
    EXPECT_FALSE(Exists("journal"));
  }
};

TEST_F(JournalTest, ACommitCarriesEveryStepOutAndRemovesItsJournal) {
  WriteStart();
  ASSERT_TRUE(Change().Commit(Path("journal")));
  ExpectDone();
  EXPECT_FALSE(ReplayJournal(Path("journal")));  // nothing left to finish
}

// Killed at each change it makes, the commit is either not begun (the old
// files stand) or finished by the next replay.
TEST_F(JournalTest, AKilledCommitIsFinishedByTheNextReplayOrNeverBegun) {
  for (int at = 1;; ++at) {
    SCOPED_TRACE("killed at change " + std::to_string(at));
    WriteStart();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setpgid(0, 0);  // the kill takes the group: not this test's
      env::SetFaultPlanForTesting("kill", at);
      _exit(Change().Commit(Path("journal")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status);
    if (ReplayJournal(Path("journal")) || !killed) {
      ExpectDone();
    } else {
      EXPECT_EQ(Read("a"), "old a");
      EXPECT_EQ(Read("c"), "doomed");
      EXPECT_EQ(Read("new-a"), "new a");
    }
    if (!killed) break;  // the whole commit ran before the fault's change
    for (const char* name : {"a", "also-a", "c", "new-a", "journal"}) std::remove(Path(name).c_str());
    std::filesystem::remove_all(Path("tree"));
  }
}

// A step that fails once the journal stands leaves the change made, not
// undone: the journal and the new file it names stay, and a later replay
// finishes it.
TEST_F(JournalTest, AStepThatFailsIsFinishedByALaterReplay) {
  Write("new-a", "new a");
  MakeDirectory(Path("a"));
  Write("a/blocker", "a directory stands where the file goes");
  JournaledChange change;
  change.Rename(Path("new-a"), Path("a"));
  EXPECT_TRUE(change.Commit(Path("journal")));
  EXPECT_TRUE(Exists("journal"));
  EXPECT_EQ(Read("new-a"), "new a");
  EXPECT_TRUE(ReplayJournal(Path("journal")));
  EXPECT_TRUE(Exists("journal"));  // still in the way
  std::filesystem::remove_all(Path("a"));
  EXPECT_TRUE(ReplayJournal(Path("journal")));
  EXPECT_EQ(Read("a"), "new a");
  EXPECT_FALSE(Exists("new-a"));
  EXPECT_FALSE(Exists("journal"));
}

TEST_F(JournalTest, ALineCutShortIsNoStep) {
  Write("x", "stays");
  Write("journal", "D " + Path("x") + "\nD " + Path("y"));  // the second line has no end
  Write("y", "stays too");
  EXPECT_TRUE(ReplayJournal(Path("journal")));
  EXPECT_FALSE(Exists("x"));
  EXPECT_TRUE(Exists("y"));
  EXPECT_FALSE(Exists("journal"));
}

TEST_F(JournalTest, PathsThatCannotBeWrittenDownRefuseTheCommit) {
  Write("a\tb", "tab");
  JournaledChange change;
  change.Delete(Path("a\tb"));
  EXPECT_FALSE(change.Commit(Path("journal")));
  EXPECT_TRUE(Exists("a\tb"));
  EXPECT_FALSE(Exists("journal"));
}

}  // namespace
}  // namespace kavro::testing
