// The file layer's write-behind: the disk ends up holding what writes made
// one by one would have left, in fewer writes, and a write the disk refuses
// still fails under the step of its bytes.
#include "lib/gamedata/write_behind.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "platform/env.h"
#include "tests/testutil.h"

namespace kavro {
namespace {

using namespace std::string_literals;
using testing::GameDirTest;

// Far past any change a test makes: the plan only counts them.
constexpr int64_t kCountOnly = int64_t{1} << 40;
constexpr int kWriteStep = 180;
constexpr int kLaterStep = 181;

class WriteBehindTest : public GameDirTest {
 protected:
  void SetUp() override { faults_ = testing::RecordFailures(); }
  ~WriteBehindTest() override { env::SetFaultPlanForTesting("", 0); }

  std::vector<Fault>* faults_ = nullptr;
};

// What HUBUP2 does for every letter: close the site file, open it again,
// write after its last byte.
TEST_F(WriteBehindTest, AFileClosedAndOpenedAgainForEveryRecordIsWrittenOnce) {
  Write("SITE.DAT", "head");
  env::SetFaultPlanForTesting("full", kCountOnly);
  std::string expected = "head";
  for (int i = 0; i < 100; ++i) {
    CloseFile(2);
    ASSERT_TRUE(OpenFile("SITE.DAT", 2, FileMode::kBinary));
    ASSERT_TRUE(SetPosition(2, FileLength(2) + 1));
    const std::string record = "record " + std::to_string(i) + ";";
    ASSERT_TRUE(WriteBytes(2, record));
    expected += record;
  }
  CloseAllFiles();
  EXPECT_EQ(env::ChangesCountedForTesting(), 1);
  EXPECT_EQ(Read("SITE.DAT"), expected);
  EXPECT_TRUE(faults_->empty());
}

// What HUBUP1 does for every change: read the record, write it back
// changed; every few records of a file. The records and the bytes between
// them go to the disk in one write.
TEST_F(WriteBehindTest, RecordsChangedAFewApartInAFileThatIsReadAreWrittenOnce) {
  constexpr int kLength = 100;
  constexpr int kRecords = 200;
  std::string expected(kRecords * kLength, 'o');
  for (int r = 0; r < kRecords; ++r) expected[static_cast<size_t>(r) * kLength] = static_cast<char>('0' + r % 10);
  Write("REC.DAT", expected);
  ASSERT_TRUE(OpenFile("REC.DAT", 1, FileMode::kRandom, kLength));
  env::SetFaultPlanForTesting("full", kCountOnly);
  char record[kLength];
  for (int r = 1; r <= kRecords; ++r) {
    ASSERT_TRUE(GetRecord(1, r, record, kLength));
    ASSERT_EQ(std::string(record, kLength), expected.substr(static_cast<size_t>(r - 1) * kLength, kLength));
    if (r % 3 != 1) continue;
    std::fill(record + 1, record + kLength, static_cast<char>('a' + r % 26));
    ASSERT_TRUE(PutRecord(1, r, record, kLength));
    expected.replace(static_cast<size_t>(r - 1) * kLength, kLength, record, kLength);
  }
  CloseAllFiles();
  EXPECT_EQ(env::ChangesCountedForTesting(), 1);
  EXPECT_EQ(Read("REC.DAT"), expected);
  EXPECT_TRUE(faults_->empty());
}

// Record writes in every order the programs make them: each sequence gives,
// once the files are closed, the bytes of writing every record where it
// goes on a file that held `before`.
TEST_F(WriteBehindTest, RecordWritesLeaveTheBytesOfWritesMadeOneByOne) {
  constexpr int kLength = 4;
  struct Write {
    int record;
    char fill;
  };
  const struct {
    const char* what;
    std::string before;
    std::vector<Write> writes;
  } cases[] = {
      {"in order on an empty file", "", {{1, 'a'}, {2, 'b'}, {3, 'c'}}},
      {"gaps past the end read as zeros", "", {{1, 'a'}, {3, 'c'}, {6, 'f'}}},
      {"a gap in the file keeps its bytes", "oooooooooooooooo", {{1, 'a'}, {3, 'c'}}},
      {"a gap reaching past the end", "oooooo", {{1, 'a'}, {4, 'd'}}},
      {"written again", "", {{2, 'b'}, {3, 'c'}, {2, 'x'}}},
      {"before the run", "oooooooooooo", {{3, 'c'}, {1, 'a'}, {2, 'b'}}},
      {"far apart", "", {{1, 'a'}, {5000, 'z'}, {2, 'b'}}},
      {"more than a run holds", "", [] {
         std::vector<Write> many;
         for (int r = 1; r <= 3 * static_cast<int>(WriteBehind::kCapacity) / kLength; r += 2) {
           many.push_back({r, static_cast<char>('a' + r % 26)});
         }
         return many;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameDirTest::Write("REC.DAT", c.before);
    std::string expected = c.before;
    ASSERT_TRUE(OpenFile("REC.DAT", 1, FileMode::kRandom, kLength));
    for (const Write& w : c.writes) {
      const std::string record(kLength, w.fill);
      ASSERT_TRUE(PutRecord(1, w.record, record.data(), kLength));
      const size_t at = static_cast<size_t>(w.record - 1) * kLength;
      if (expected.size() < at + kLength) expected.resize(at + kLength, '\0');
      expected.replace(at, kLength, record);
    }
    EXPECT_EQ(FileLength(1), static_cast<int64_t>(expected.size()));
    CloseAllFiles();
    EXPECT_EQ(Read("REC.DAT"), expected);
  }
  EXPECT_TRUE(faults_->empty());
}

// Another channel that reads the file sees what waits, as on the disk.
TEST_F(WriteBehindTest, ATextReadOfTheFileSeesWhatWaits) {
  Write("LOG.TXT", "");
  ASSERT_TRUE(OpenFile("LOG.TXT", 1, FileMode::kBinary));
  ASSERT_TRUE(WriteBytes(1, "first\r\nsecond\r\n"));
  ASSERT_TRUE(OpenFile("log.txt", 2, FileMode::kInput));
  EXPECT_EQ(FileLength(2), 15);
  std::string line;
  ASSERT_TRUE(ReadLine(2, line));
  EXPECT_EQ(line, "first");
  EXPECT_TRUE(faults_->empty());
}

// The disk fills up while the bytes wait: where the layer writes them, the
// write fails as it would have, under the step in force when they were
// written, and only once.
TEST_F(WriteBehindTest, AFullDiskFailsUnderTheStepOfTheBytes) {
  const struct {
    const char* what;
    std::function<void()> flush;  // run under kLaterStep
  } cases[] = {
      {"every file closed", [] { CloseAllFiles(); }},
      {"before an outside command", [] { FlushFiles(); }},
      {"read back", [] {
         char buf[4];
         GetRecord(1, 2, buf, sizeof buf);
       }},
      {"deleted", [] { DeleteFiles("REC.DAT"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    faults_->clear();
    Write("REC.DAT", "");
    ASSERT_TRUE(OpenFile("REC.DAT", 1, FileMode::kRandom, 4));
    env::SetFaultPlanForTesting("full", 1);
    Step(kWriteStep);
    ASSERT_TRUE(PutRecord(1, 1, "aaaa", 4));
    ASSERT_TRUE(PutRecord(1, 2, "bbbb", 4));
    Step(kLaterStep);
    c.flush();
    env::SetFaultPlanForTesting("", 0);
    CloseAllFiles();
    ASSERT_EQ(faults_->size(), 1u);
    EXPECT_EQ((*faults_)[0].code, kDiskFull);
    EXPECT_EQ((*faults_)[0].step, kWriteStep);
    EXPECT_EQ(Runtime::Get().step(), kLaterStep);
    EXPECT_EQ(Read("REC.DAT"), "");
  }
}

// Two names of one file, each written through its own channel: what one
// wrote is never written over with zeros by the other, whose idea of the
// file's length is then not trusted.
TEST_F(WriteBehindTest, TwoNamesOfOneFileKeepEachOthersRecords) {
  Write("A.DAT", "");
  ASSERT_EQ(link(Path("A.DAT").c_str(), Path("B.DAT").c_str()), 0);
  ASSERT_TRUE(OpenFile("A.DAT", 1, FileMode::kRandom, 4));
  ASSERT_TRUE(OpenFile("B.DAT", 2, FileMode::kRandom, 4));
  for (int r = 1; r <= 3; ++r) ASSERT_TRUE(PutRecord(1, r, "aaaa", 4));
  ASSERT_TRUE(PutRecord(2, 1, "bbbb", 4));
  ASSERT_TRUE(PutRecord(2, 3, "cccc", 4));
  CloseAllFiles();
  EXPECT_EQ(Read("A.DAT"), "bbbbaaaacccc");
  EXPECT_TRUE(faults_->empty());
}

// A channel kept open while the caches were forgotten (an outside command
// ran) holds the only descriptor of its file: closing every file still
// writes its bytes and fails as the write would have.
TEST_F(WriteBehindTest, ClosingEveryFileFailsForAFileOnlyItsChannelHolds) {
  Write("REC.DAT", "");
  ASSERT_TRUE(OpenFile("REC.DAT", 1, FileMode::kRandom, 4));
  ForgetFileCaches();
  Step(kWriteStep);
  env::SetFaultPlanForTesting("full", 1);
  ASSERT_TRUE(PutRecord(1, 1, "aaaa", 4));
  Step(kLaterStep);
  CloseAllFiles();
  env::SetFaultPlanForTesting("", 0);
  ASSERT_EQ(faults_->size(), 1u);
  EXPECT_EQ((*faults_)[0].code, kDiskFull);
  EXPECT_EQ((*faults_)[0].step, kWriteStep);
}

// A text output over a longer file whose bytes the disk refuses keeps only
// what the disk took, as a failed write leaves the channel where it was.
TEST_F(WriteBehindTest, AnOutputTheDiskRefusesIsCutWhereTheDiskStopped) {
  Write("OLD.TXT", std::string(300, 'o'));
  ASSERT_TRUE(OpenFile("OLD.TXT", 1, FileMode::kOutput));
  env::SetFaultPlanForTesting("full", 1);
  WriteText(1, "new");
  CloseFile(1);
  env::SetFaultPlanForTesting("", 0);
  ASSERT_EQ(faults_->size(), 1u);
  EXPECT_EQ((*faults_)[0].code, kDiskFull);
  EXPECT_EQ(Read("OLD.TXT"), "");
}

// A run that ends without closing its files, or dies of a signal, leaves
// what it wrote on the disk.
TEST_F(WriteBehindTest, WhatWaitsIsWrittenWhenTheRunEndsOrDies) {
  for (int signal_number : {0, SIGTERM, SIGSEGV}) {
    Write("REC.DAT", "");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OpenFile("REC.DAT", 1, FileMode::kRandom, 4);
      PutRecord(1, 1, "aaaa", 4);
      PutRecord(1, 3, "cccc", 4);
      if (signal_number != 0) raise(signal_number);
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(Read("REC.DAT"), "aaaa\0\0\0\0cccc"s) << "signal " << signal_number;
  }
}

}  // namespace
}  // namespace kavro
