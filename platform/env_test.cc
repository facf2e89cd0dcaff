#include "platform/env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/testutil.h"

namespace kavro {
namespace {

using testing::GameDirTest;
using testing::MakeDirectory;

class EnvTest : public GameDirTest {
 protected:
  ~EnvTest() override { env::SetFaultPlanForTesting("", 0); }

  int OpenForWriting(const std::string& name) {
    return env::Open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
};

TEST_F(EnvTest, AFullDiskRefusesEveryWriteFromItsChangeOnButStillRenamesAndDeletes) {
  env::SetFaultPlanForTesting("full", 3);
  const int fd = OpenForWriting("a");  // change 1
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(env::WriteAll(fd, "ab", 2));  // change 2
  EXPECT_FALSE(env::WriteAll(fd, "cd", 2));  // change 3: the disk is full
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(env::PWrite(fd, "x", 1, 0), -1);
  ::close(fd);
  EXPECT_EQ(env::MakeDirectory(Path("d").c_str(), 0777), -1);
  EXPECT_EQ(env::Rename(Path("a").c_str(), Path("b").c_str()), 0);
  EXPECT_EQ(Read("b"), "ab");
  EXPECT_EQ(env::Unlink(Path("b").c_str()), 0);
  EXPECT_EQ(env::ChangesCountedForTesting(), 7);
}

// A commit goes on only once every file it names is on the disk: a file
// that cannot be forced there fails the whole sync.
TEST_F(EnvTest, SeveralFilesAreSyncedTogetherOrTheSyncFails) {
  Write("a", "first");
  Write("b", "second");
  EXPECT_EQ(env::SyncFilesData({Path("a"), Path("b")}), 0);
  EXPECT_EQ(env::SyncFilesData({}), 0);
  EXPECT_NE(env::SyncFilesData({Path("a"), Path("missing"), Path("b")}), 0);
}

TEST_F(EnvTest, ARefusedWriteRemovesTheRunMarkersAndNothingElse) {
  MakeDirectory(Path("KAVRO.TMP"));
  MakeDirectory(Path("KAVRO.TMP/JOURNAL"));
  Write("KAVRO.TMP/JOURNAL/UNDO.OK", "");
  Write("KAVRO.TMP/JOURNAL/pack.ok", "");
  Write("KAVRO.TMP/JOURNAL/CUT", "");
  const int fd = OpenForWriting("a");
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(env::WriteAll(fd, "ab", 2));
  EXPECT_TRUE(Exists("KAVRO.TMP/JOURNAL/UNDO.OK"));  // a write that went through spoils nothing

  env::SetFaultPlanForTesting("full", 1);
  EXPECT_FALSE(env::WriteAll(fd, "cd", 2));
  ::close(fd);
  EXPECT_FALSE(Exists("KAVRO.TMP/JOURNAL/UNDO.OK"));
  EXPECT_FALSE(Exists("KAVRO.TMP/JOURNAL/pack.ok"));
  EXPECT_TRUE(Exists("KAVRO.TMP/JOURNAL/CUT"));
}

TEST_F(EnvTest, AKillEndsTheProcessGroupRightBeforeItsChange) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // the kill takes the group: not this test's
    env::SetFaultPlanForTesting("kill", 2);
    const int fd = OpenForWriting("a");
    env::WriteAll(fd, "never", 5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_TRUE(Exists("a"));
  EXPECT_EQ(Read("a"), "");
}

TEST_F(EnvTest, WithoutAPlanNothingIsCounted) {
  const int fd = OpenForWriting("a");
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(env::WriteAll(fd, "abc", 3));
  ::close(fd);
  EXPECT_EQ(env::ChangesCountedForTesting(), 0);
  EXPECT_EQ(Read("a"), "abc");
}

}  // namespace
}  // namespace kavro
