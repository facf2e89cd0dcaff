#include "lib/gamedata/files.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <string>
#include <vector>

#include "lib/gamedata/failure.h"
#include "tests/testutil.h"

namespace kavro {
namespace {

using namespace std::string_literals;
using testing::GameDirTest;

class FilesTest : public GameDirTest {
 protected:
  void SetUp() override { faults_ = testing::RecordFailures(); }

  // What `read` gives for `bytes`, called until it fails.
  template <typename Read>
  std::vector<std::string> ReadAll(const std::string& bytes, Read read) {
    Write("TEXT.TXT", bytes);
    std::vector<std::string> got;
    OpenFile("TEXT.TXT", 1, FileMode::kInput);
    std::string text;
    for (int guard = 0; guard < 100 && read(1, text); ++guard) got.push_back(text);
    CloseFile(1);
    return got;
  }
  std::vector<std::string> Items(const std::string& bytes) {
    return ReadAll(bytes, [](int c, std::string& t) { return ReadItem(c, t); });
  }
  std::vector<std::string> Lines(const std::string& bytes) {
    return ReadAll(bytes, [](int c, std::string& t) { return ReadLine(c, t); });
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Fault& f : *faults_) codes.push_back(f.code);
    return codes;
  }

  std::vector<Fault>* faults_ = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(FilesTest, TextItems) {
  const struct {
    std::string bytes;
    Strings items;
  } cases[] = {
      {"  B00  \r\n", {"B00"}},
      {"\"A,B\"\r\n", {"A,B"}},
      {"A,B\r\n", {"A", "B"}},
      {"A\r\n\r\nB\r\n", {"A", "", "B"}},                  // an empty line is an empty item
      {"A\r\n  \r\n\r\n   ", {"A"}},                       // only blanks and line ends left: done
      {"\"  x , y \"  ,next\r\n", {"  x , y ", "next"}},  // quoted: byte for byte
      {"\"q\"rest\r\n", {"q", "rest"}},                    // after the quote, no comma: stays
      {"\"open to the end", {"open to the end"}},
      {"one\ntwo\r\nthree", {"one\ntwo", "three"}},        // a lone LF does not end an item
      {"a b  ,c\r\n", {"a b", "c"}},                       // inner blanks stay, trailing go
      {"\t tabbed\t\r\n", {"tabbed\t"}},                   // tabs go at the start only
      {"x\0y\r\n\0\0z"s, {"xy", "z"}},                     // zero bytes dropped
      {"abc\r\n\x1a" "def\r\n", {"abc"}},                  // Ctrl-Z ends the file
      {"last", {"last"}},
      {",x\r\n", {"", "x"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Items(c.bytes), c.items) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(FilesTest, NumberItemsEndAtABlank) {
  Write("N.TXT", " 7 \r\n-1 \r\n 12 34,5\r\n\"9\"\r\n1.5E+02, 3\r\n");
  OpenFile("N.TXT", 1, FileMode::kInput);
  std::vector<float> values;
  float value = 0;
  for (int guard = 0; guard < 20 && ReadNumber(1, value); ++guard) values.push_back(value);
  EXPECT_EQ(values, (std::vector<float>{7, -1, 12, 34, 5, 0, 150, 3}));
  EXPECT_EQ(Codes(), std::vector<int>{kInputPastEnd});
}

TEST_F(FilesTest, TextAndNumberReadsShareThePosition) {
  Write("MIX.TXT", "B00\r\n 3 \r\nYES\r\n");
  OpenFile("MIX.TXT", 1, FileMode::kInput);
  std::string text;
  float n = 0;
  EXPECT_TRUE(ReadItem(1, text));
  EXPECT_TRUE(ReadNumber(1, n));
  EXPECT_TRUE(ReadItem(1, text));
  EXPECT_EQ(text, "YES");
  EXPECT_EQ(n, 3);
}

TEST_F(FilesTest, WholeLines) {
  const struct {
    std::string bytes;
    Strings lines;
  } cases[] = {
      {"abc\r\n\x1a" "def\r\n", {"abc"}},
      {"  a, \"b\"  \r\n\r\nc", {"  a, \"b\"  ", "", "c"}},
      {"one\ntwo\r\n", {"one\ntwo"}},
      {"x\n\ry\r\nz\r\n", {"x\n\ry", "z"}},   // a CR right after an LF belongs to the line
      {"p\0q\r\n"s, {"pq"}},
      {"lone\rcr\r\n", {"lone", "cr"}},
      {"\r\n", {""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Lines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
  }
}

// Text is read a window at a time: lines and items that cross from one
// window to the next, and one longer than a window, read whole; a Ctrl-Z
// far into the file still ends it, and blanks after the last item too.
TEST_F(FilesTest, LongTextReadsTheSameAcrossItsWindows) {
  constexpr size_t kWindow = size_t{64} << 10;
  std::vector<std::string> lines;
  std::string text;
  for (int i = 0; text.size() < 3 * kWindow; ++i) {
    std::string line = "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 97), '.');
    if (i == 400) line = std::string(kWindow + 5, 'L');  // longer than a window
    lines.push_back(line);
    text += line + "\r\n";
  }
  const std::string log = text + "\x1a" + "never read\r\n";
  const size_t guard = 100;  // reads past the end the loops allow
  std::vector<std::string> got;
  Write("LOG.TXT", log);
  OpenFile("LOG.TXT", 1, FileMode::kInput);
  for (std::string line; got.size() < lines.size() + guard && ReadLine(1, line);) got.push_back(line);
  CloseFile(1);
  EXPECT_EQ(got, lines);

  std::string numbers;
  std::vector<std::string> items;
  for (int n = 0; numbers.size() < 2 * kWindow; ++n) {
    numbers += " " + std::to_string(n) + " \r\n";
    items.push_back(std::to_string(n));
  }
  numbers += "   \r\n\r\n   ";  // nothing but blanks and line ends after the last item
  Write("USER.OLD", numbers);
  OpenFile("USER.OLD", 1, FileMode::kInput);
  std::vector<std::string> read;
  for (std::string item; read.size() < items.size() + guard && ReadItem(1, item);) read.push_back(item);
  CloseFile(1);
  EXPECT_EQ(read, items);
  EXPECT_EQ(Codes(), (std::vector<int>{kInputPastEnd, kInputPastEnd}));
}

TEST_F(FilesTest, ReadingWhenNothingIsLeftFailsWith62AndKeepsTheTarget) {
  Write("E.TXT", "only\r\n");
  OpenFile("E.TXT", 1, FileMode::kInput);
  std::string line = "kept";
  EXPECT_TRUE(ReadLine(1, line));
  EXPECT_TRUE(AtEndOfFile(1));
  line = "kept";
  EXPECT_FALSE(ReadLine(1, line));
  EXPECT_EQ(line, "kept");
  float number = 4;
  EXPECT_FALSE(ReadNumber(1, number));
  EXPECT_EQ(number, 4);
  EXPECT_EQ(Codes(), (std::vector<int>{kInputPastEnd, kInputPastEnd}));
}

TEST_F(FilesTest, WritingTextAndNumbers) {
  OpenFile("OUT.TXT", 1, FileMode::kOutput);
  WriteNumber(1, 0);
  WriteNumber(1, 5);
  WriteNumber(1, 1234567);
  WriteNumber(1, -1);
  WriteText(1, "-1");
  WriteText(1, "no end", false);
  WriteNumber(1, 7, false);
  CloseFile(1);
  EXPECT_EQ(Read("OUT.TXT"), " 0 \r\n 5 \r\n 1234567 \r\n-1 \r\n-1\r\nno end 7 ");
  EXPECT_TRUE(faults_->empty());
}

TEST_F(FilesTest, OutputEmptiesAndAppendAddsAtTheEnd) {
  Write("LOG.TXT", "old line\r\n");
  OpenFile("LOG.TXT", 1, FileMode::kAppend);
  WriteText(1, "new");
  CloseFile(1);
  EXPECT_EQ(Read("LOG.TXT"), "old line\r\nnew\r\n");
  OpenFile("LOG.TXT", 1, FileMode::kOutput);
  CloseFile(1);
  EXPECT_EQ(Read("LOG.TXT"), "");
  OpenFile("FRESH.TXT", 2, FileMode::kAppend);
  WriteText(2, "x");
  CloseFile(2);
  EXPECT_EQ(Read("FRESH.TXT"), "x\r\n");
}

// Output writes over an existing file and cuts off the rest of the old bytes
// at the latest when the channel closes; whatever looks at the file before
// that sees only what was written, as if the file had been emptied at the
// opening.
TEST_F(FilesTest, OutputOverALongerFileHoldsOnlyWhatWasWritten) {
  const struct {
    const char* what;
    std::function<std::string()> look;  // while channel 1 is open on OLD.TXT
    std::string seen;
    bool closes;  // the look closes channel 1
  } cases[] = {
      {"closed", [this] { CloseFile(1); return Read("OLD.TXT"); }, "new\r\n", true},
      {"all closed", [this] { CloseAllFiles(); return Read("OLD.TXT"); }, "new\r\n", true},
      {"flushed", [this] { FlushFiles(); return Read("OLD.TXT"); }, "new\r\n", false},
      {"caches forgotten", [this] { ForgetFileCaches(); return Read("OLD.TXT"); }, "new\r\n", false},
      {"length", [] { return std::to_string(FileLength(1)); }, "5", false},
      {"input", [] {
         std::string line;
         OpenFile("old.txt", 2, FileMode::kInput);
         ReadLine(2, line);
         return line + (AtEndOfFile(2) ? "|end" : "|more");
       }, "new|end", false},
      {"record", [] {
         char buf[8];
         OpenFile("OLD.TXT", 2, FileMode::kRandom, 8);
         GetRecord(2, 1, buf, 8);
         return std::string(buf, 8) + std::to_string(FileLength(2));
       }, "new\r\n\0\0\0"s + "5", false},
      {"bytes", [] {
         std::string bytes;
         OpenFile("OLD.TXT", 2, FileMode::kBinary);
         ReadBytes(2, 100, bytes);
         return bytes;
       }, "new\r\n", false},
  };
  for (const auto& c : cases) {
    Write("OLD.TXT", std::string(300, 'o'));
    ASSERT_TRUE(OpenFile("OLD.TXT", 1, FileMode::kOutput)) << c.what;
    WriteText(1, "new");
    EXPECT_EQ(c.look(), c.seen) << c.what;
    // Writing goes on after the file was looked at; the old bytes stay gone.
    if (!c.closes) WriteText(1, "end", false);
    CloseAllFiles();
    EXPECT_EQ(Read("OLD.TXT"), c.closes ? "new\r\n" : "new\r\nend") << c.what;
  }
  EXPECT_TRUE(faults_->empty());
}

// A run that ends without closing its files, or dies of a signal, leaves
// them as if they had been emptied at the opening too.
TEST_F(FilesTest, OutputIsCutWhenTheRunEndsWithoutClosing) {
  for (int signal_number : {0, SIGTERM, SIGSEGV}) {
    Write("OLD.TXT", std::string(300, 'o'));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OpenFile("OLD.TXT", 1, FileMode::kOutput);
      WriteText(1, "new");
      if (signal_number != 0) raise(signal_number);
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (signal_number != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
    }
    EXPECT_EQ(Read("OLD.TXT"), "new\r\n") << "signal " << signal_number;
  }
}

// Text and record channels on one file keep their own positions, whatever
// the layer shares between them.
TEST_F(FilesTest, TextAndRecordChannelsOnOneFileKeepTheirPositions) {
  Write("LOG.DAT", "aaaa");
  ASSERT_TRUE(OpenFile("LOG.DAT", 1, FileMode::kRandom, 4));
  ASSERT_TRUE(OpenFile("log.dat", 2, FileMode::kAppend));
  WriteText(2, "bb", false);
  PutRecord(1, 1, "cccc", 4);
  WriteText(2, "dd", false);
  char buf[4];
  GetRecord(1, 2, buf, 4);
  EXPECT_EQ(std::string(buf, 4), "bbdd");
  CloseFile(2);
  ASSERT_TRUE(OpenFile("LOG.DAT", 2, FileMode::kOutput));
  WriteText(2, "e", false);
  EXPECT_EQ(FileLength(1), 1);
  CloseAllFiles();
  EXPECT_EQ(Read("LOG.DAT"), "e");
  EXPECT_TRUE(faults_->empty());
}

// Records read again and again are read out of memory; they still show
// every write, through any channel, and the end of the file where it is.
TEST_F(FilesTest, RecordReadsSeeEveryWriteHoweverOftenTheyAreRead) {
  constexpr int kLength = 100;
  constexpr int kRecords = 200;
  Write("MANY.DAT", std::string(kRecords * kLength, 'a'));
  ASSERT_TRUE(OpenFile("MANY.DAT", 1, FileMode::kRandom, kLength));
  ASSERT_TRUE(OpenFile("MANY.DAT", 2, FileMode::kAppend));
  std::string buf(kLength, '\0');
  for (int r = 1; r <= kRecords; ++r) {
    GetRecord(1, r, buf.data(), kLength);
    ASSERT_EQ(buf, std::string(kLength, 'a')) << r;
    const std::string mine(kLength, static_cast<char>('b' + r % 20));
    PutRecord(1, r, mine.data(), kLength);
    GetRecord(1, r, buf.data(), kLength);
    ASSERT_EQ(buf, mine) << r;
  }
  // Past the end, then written there by records and by the text channel
  // (which goes on where the file ended when it was opened).
  GetRecord(1, kRecords + 5, buf.data(), kLength);
  EXPECT_EQ(buf, std::string(kLength, '\0'));
  PutRecord(1, kRecords + 5, std::string(kLength, 'z').data(), kLength);
  GetRecord(1, kRecords + 5, buf.data(), kLength);
  EXPECT_EQ(buf, std::string(kLength, 'z'));
  WriteText(2, std::string(kLength, 'y'), false);
  GetRecord(1, kRecords + 1, buf.data(), kLength);
  EXPECT_EQ(buf, std::string(kLength, 'y'));
  for (int pass = 0; pass < 100; ++pass) GetRecord(1, kRecords + 3, buf.data(), kLength);  // the view is taken again
  EXPECT_EQ(buf, std::string(kLength, '\0'));
  GetRecord(1, kRecords + 5, buf.data(), kLength);
  EXPECT_EQ(buf, std::string(kLength, 'z'));
  EXPECT_TRUE(faults_->empty());
}

// A file cut shorter behind the layer's back (as another program may) reads
// as zero bytes past its new end, like any record past the end.
TEST_F(FilesTest, ARecordFileCutShorterReadsAsZerosPastItsEnd) {
  constexpr int kLength = 4096;
  Write("CUT.DAT", std::string(16 * kLength, 'c'));
  ASSERT_TRUE(OpenFile("CUT.DAT", 1, FileMode::kRandom, kLength));
  std::string buf(kLength, '\0');
  for (int i = 0; i < 16; ++i) GetRecord(1, 1 + i, buf.data(), kLength);
  ASSERT_EQ(truncate(Path("CUT.DAT").c_str(), kLength), 0);
  EXPECT_TRUE(GetRecord(1, 1, buf.data(), kLength));
  EXPECT_EQ(buf, std::string(kLength, 'c'));
  for (int r : {2, 9, 16}) {
    buf.assign(kLength, 'x');
    EXPECT_TRUE(GetRecord(1, r, buf.data(), kLength));
    EXPECT_EQ(buf, std::string(kLength, '\0')) << r;
  }
  EXPECT_TRUE(faults_->empty());
  // A bus error that is no such read still ends the program as it would have.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    raise(SIGBUS);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS);
}

// Within the last 128 bytes, writing starts at the first such Ctrl-Z and the
// file ends where the writing ends, however much stood after the Ctrl-Z.
// Further back, the Ctrl-Z stays and the text goes after the end.
TEST_F(FilesTest, AppendStartsAtACtrlZNearTheEnd) {
  const std::string far = "a\x1a" + std::string(128, 'b');
  const std::string just_within = "a\x1a" + std::string(127, 'b');
  const struct {
    const char* what;
    std::string before;
    std::string written;  // with a line end
    std::string after;
  } cases[] = {
      {"as long as the rest", "keep\r\n\x1a\x1ajunk", "more", "keep\r\nmore\r\n"},
      {"shorter than the rest", "keep\r\n\x1a" + std::string(60, 'j'), "ab", "keep\r\nab\r\n"},
      {"nothing written", "keep\x1ajunk", "", "keep\r\n"},
      {"Ctrl-Z last", "keep\x1a", "x", "keepx\r\n"},
      {"first Ctrl-Z 128 from the end", just_within, "c", "ac\r\n"},
      {"first Ctrl-Z 129 from the end", far, "c", far + "c\r\n"},
  };
  for (const auto& c : cases) {
    Write("Z.TXT", c.before);
    ASSERT_TRUE(OpenFile("Z.TXT", 1, FileMode::kAppend)) << c.what;
    WriteText(1, c.written);
    CloseFile(1);
    EXPECT_EQ(Read("Z.TXT"), c.after) << c.what;
  }
  EXPECT_TRUE(faults_->empty());
}

TEST_F(FilesTest, RecordsPastTheEndReadAsZeroBytes) {
  Write("R.DAT", std::string(10, 'a') + std::string(10, 'b'));
  OpenFile("R.DAT", 1, FileMode::kRandom, 10);
  std::string buffer(10, 'x');
  EXPECT_TRUE(GetRecord(1, 2, buffer.data(), buffer.size()));
  EXPECT_EQ(buffer, std::string(10, 'b'));
  EXPECT_TRUE(GetRecord(1, 3, buffer.data(), buffer.size()));
  EXPECT_EQ(buffer, std::string(10, '\0'));
  CloseFile(1);
  Write("S.DAT", "abc");  // a short last record
  OpenFile("S.DAT", 1, FileMode::kRandom, 10);
  EXPECT_TRUE(GetRecord(1, 1, buffer.data(), buffer.size()));
  EXPECT_EQ(buffer, "abc" + std::string(7, '\0'));
  EXPECT_TRUE(faults_->empty());
}

TEST_F(FilesTest, RecordWritesLandAtTheirNumberAndNeverShorten) {
  Write("W.DAT", std::string(30, 'a'));
  OpenFile("W.DAT", 1, FileMode::kRandom, 10);
  EXPECT_TRUE(PutRecord(1, 2, "0123456789", 10));
  EXPECT_TRUE(PutRecord(1, 5, "ZZZZZZZZZZ", 10));
  EXPECT_EQ(FileLength(1), 50);
  CloseFile(1);
  const std::string bytes = Read("W.DAT");
  EXPECT_EQ(bytes.substr(0, 30), std::string(10, 'a') + "0123456789" + std::string(10, 'a'));
  EXPECT_EQ(bytes.substr(40), "ZZZZZZZZZZ");
}

TEST_F(FilesTest, OpeningForRecordsCreatesButInputFailsWith53) {
  EXPECT_TRUE(OpenFile("NEW.DAT", 1, FileMode::kRandom, 93));
  EXPECT_TRUE(OpenFile("NEWB.DAT", 2, FileMode::kBinary));
  CloseAllFiles();
  EXPECT_TRUE(Exists("NEW.DAT"));
  EXPECT_EQ(Read("NEW.DAT"), "");
  EXPECT_TRUE(Exists("NEWB.DAT"));
  EXPECT_FALSE(OpenFile("MISSING.TXT", 1, FileMode::kInput));
  EXPECT_FALSE(ChannelIsOpen(1));
  EXPECT_FALSE(Exists("MISSING.TXT"));
  EXPECT_EQ(Codes(), std::vector<int>{kFileNotFound});
}

TEST_F(FilesTest, FailureCodesOfTheFileLayer) {
  Write("T.TXT", "x\r\n");
  std::string s;
  float f = 0;
  char buf[20];
  const struct {
    const char* what;
    std::function<void()> call;
    int code;
  } cases[] = {
      {"channel 0", [] { OpenFile("T.TXT", 0, FileMode::kInput); }, kBadFileNameOrNumber},
      {"channel 256", [] { OpenFile("T.TXT", 256, FileMode::kInput); }, kBadFileNameOrNumber},
      {"empty name", [] { OpenFile("", 3, FileMode::kOutput); }, kBadFileNameOrNumber},
      {"record length 0", [] { OpenFile("T.DAT", 3, FileMode::kRandom, 0); }, kIllegalFunctionCall},
      {"no directory", [] { OpenFile("NODIR\\T.DAT", 3, FileMode::kRandom); }, kPathNotFound},
      {"read closed", [&] { ReadItem(9, s); }, kBadFileNameOrNumber},
      {"write closed", [] { WriteText(9, "x"); }, kBadFileNameOrNumber},
      {"record closed", [&] { GetRecord(9, 1, buf, 10); }, kBadFileNameOrNumber},
      {"in use", [] { OpenFile("T.TXT", 1, FileMode::kInput); }, kFileAlreadyOpen},
      {"write to input", [] { WriteText(1, "x"); }, kBadFileMode},
      {"record on text", [&] { GetRecord(1, 1, buf, 10); }, kBadFileMode},
      {"item from random", [&] { ReadItem(2, s); }, kBadFileMode},
      {"line from binary", [&] { ReadLine(4, s); }, kBadFileMode},
      {"text to random", [] { WriteText(2, "x"); }, kBadFileMode},
      {"item from output", [&] { ReadNumber(5, f); }, kInputPastEnd},
      {"record 0", [&] { GetRecord(2, 0, buf, 10); }, kBadRecordNumber},
      {"record -1", [&] { PutRecord(2, -1, buf, 10); }, kBadRecordNumber},
      {"buffer too long", [&] { GetRecord(2, 1, buf, 11); }, kBadRecordLength},
      {"bytes from random", [&] { ReadBytes(2, 1, s); }, kBadFileMode},
      {"record past 32 bits", [&] { GetRecord(2, 2147483648LL, buf, 10); }, kBadRecordNumber},
      {"position 0", [] { SetPosition(4, 0); }, kBadRecordNumber},
      {"delete nothing", [] { DeleteFiles("NOPE.*"); }, kFileNotFound},
      {"delete a directory", [] { DeleteFiles("SUBDIR"); }, kFileNotFound},
      {"open a directory", [] { OpenFile("SUBDIR", 3, FileMode::kInput); }, kPathFileAccessError},
      {"number too large", [&] { ReadNumber(6, f); }, kOverflow},
  };
  ASSERT_TRUE(OpenFile("T.TXT", 1, FileMode::kInput));
  ASSERT_TRUE(OpenFile("R.DAT", 2, FileMode::kRandom, 10));
  ASSERT_TRUE(OpenFile("B.DAT", 4, FileMode::kBinary));
  ASSERT_TRUE(OpenFile("O.TXT", 5, FileMode::kOutput));
  Write("BIG.TXT", "1E+39\r\n");
  ASSERT_TRUE(OpenFile("BIG.TXT", 6, FileMode::kInput));
  testing::MakeDirectory(Path("SUBDIR"));
  for (const auto& c : cases) {
    faults_->clear();
    c.call();
    EXPECT_EQ(Codes(), std::vector<int>{c.code}) << c.what;
  }
}

TEST_F(FilesTest, ClosingIsForgiving) {
  CloseFile(7);
  CloseFile(0);
  CloseFile(300);
  OpenFile("A.TXT", 1, FileMode::kOutput);
  OpenFile("B.TXT", 255, FileMode::kOutput);
  CloseAllFiles();
  EXPECT_FALSE(ChannelIsOpen(1));
  EXPECT_FALSE(ChannelIsOpen(255));
  EXPECT_TRUE(OpenFile("A.TXT", 1, FileMode::kInput));
  EXPECT_TRUE(faults_->empty());
}

TEST_F(FilesTest, ByteAccess) {
  Write("B.DAT", "0123456789");
  OpenFile("B.DAT", 1, FileMode::kBinary);
  std::string bytes;
  EXPECT_TRUE(ReadBytes(1, 4, bytes));
  EXPECT_EQ(bytes, "0123");
  EXPECT_TRUE(SetPosition(1, 8));
  EXPECT_TRUE(ReadBytes(1, 5, bytes));
  EXPECT_EQ(bytes, "789");
  EXPECT_TRUE(ReadBytes(1, 5, bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(SetPosition(1, 11));
  EXPECT_TRUE(WriteBytes(1, "ab"));
  EXPECT_EQ(FileLength(1), 12);
  char two[2];
  EXPECT_TRUE(GetRecord(1, 3, two, 2));  // a byte position, whatever the length
  EXPECT_EQ(std::string(two, 2), "23");
  CloseFile(1);
  EXPECT_EQ(Read("B.DAT"), "0123456789ab");
  EXPECT_TRUE(faults_->empty());
}

TEST_F(FilesTest, NamesAreMatchedWithoutRegardToCase) {
  Write("zmcfig.dat", "abc");
  testing::MakeDirectory(Path("Msg"));
  ASSERT_TRUE(OpenFile("ZMCFIG.dAT", 1, FileMode::kRandom, 3));
  char buf[3];
  GetRecord(1, 1, buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  ASSERT_TRUE(OpenFile("MSG\\ZMSMF.C01", 2, FileMode::kOutput));
  CloseAllFiles();
  EXPECT_TRUE(Exists("Msg/ZMSMF.C01"));  // a new file keeps the spelling it was opened with
  EXPECT_EQ(testing::ListDirectory(dir_.path()), (Strings{"Msg", "zmcfig.dat"}));
}

TEST_F(FilesTest, DeleteByPattern) {
  for (const char* name : {"ZMUSER.TMP", "zmship.tmp", "ZMSHIP.DAT", "KEEP"}) Write(name, "x");
  EXPECT_TRUE(DeleteFiles("*.TMP"));
  EXPECT_EQ(testing::ListDirectory(dir_.path()), (Strings{"KEEP", "ZMSHIP.DAT"}));
  EXPECT_TRUE(DeleteFiles("zmship.dat"));
  EXPECT_FALSE(DeleteFiles("ZMSHIP.DAT"));
  EXPECT_EQ(Codes(), std::vector<int>{kFileNotFound});
}

// The descriptor kept across Close/Open must not outlive the file it names:
// what another program changed (an outside command, after which the caches
// are forgotten) is read afresh.
TEST_F(FilesTest, AReplacedFileIsReadAfreshOnTheNextOpen) {
  Write("ZMSHIP.DAT", "aaaa");
  char buf[4];
  OpenFile("ZMSHIP.DAT", 1, FileMode::kRandom, 4);
  GetRecord(1, 1, buf, 4);
  CloseFile(1);
  // Another program replaces it (a new inode under the same name).
  Write("ZMSHIP.NEW", "bbbb");
  ASSERT_EQ(rename(Path("ZMSHIP.NEW").c_str(), Path("ZMSHIP.DAT").c_str()), 0);
  ForgetFileCaches();
  OpenFile("ZMSHIP.DAT", 1, FileMode::kRandom, 4);
  GetRecord(1, 1, buf, 4);
  CloseFile(1);
  EXPECT_EQ(std::string(buf, 4), "bbbb");
  // Deleted and created again in another spelling.
  ASSERT_EQ(unlink(Path("ZMSHIP.DAT").c_str()), 0);
  Write("zmship.dat", "cccc");
  ForgetFileCaches();
  OpenFile("ZMSHIP.DAT", 1, FileMode::kRandom, 4);
  GetRecord(1, 1, buf, 4);
  CloseFile(1);
  EXPECT_EQ(std::string(buf, 4), "cccc");
  EXPECT_FALSE(Exists("ZMSHIP.DAT") && Exists("zmship.dat") && Read("ZMSHIP.DAT") != "cccc");
  EXPECT_TRUE(faults_->empty());
}

// The layer's own deletes and creations keep its cached names and
// descriptors right without another look at the disk.
TEST_F(FilesTest, CachesFollowTheLayersOwnDeletesAndCreations) {
  char buf[4];
  Write("zmship.dat", "aaaa");
  OpenFile("ZMSHIP.DAT", 1, FileMode::kRandom, 4);  // cached: ZMSHIP.DAT is zmship.dat
  GetRecord(1, 1, buf, 4);
  CloseFile(1);
  // Deleted by a pattern, then created by a record opening in another spelling.
  ASSERT_TRUE(DeleteFiles("*.DAT"));
  OpenFile("ZmShip.Dat", 1, FileMode::kRandom, 4);
  GetRecord(1, 1, buf, 4);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  PutRecord(1, 1, "bbbb", 4);
  CloseFile(1);
  EXPECT_EQ(testing::ListDirectory(dir_.path()), Strings{"ZmShip.Dat"});
  EXPECT_EQ(Read("ZmShip.Dat"), "bbbb");
  // The old spelling now names the new file, for records and for text.
  OpenFile("ZMSHIP.DAT", 1, FileMode::kRandom, 4);
  GetRecord(1, 1, buf, 4);
  CloseFile(1);
  EXPECT_EQ(std::string(buf, 4), "bbbb");
  // Deleted by its own name while cached under another: a write after the
  // delete lands in a new file, not in the deleted one.
  ASSERT_TRUE(DeleteFiles("zmship.dat"));
  OpenFile("ZMSHIP.DAT", 1, FileMode::kRandom, 4);
  PutRecord(1, 2, "cccc", 4);
  CloseFile(1);
  EXPECT_EQ(testing::ListDirectory(dir_.path()), Strings{"ZMSHIP.DAT"});
  EXPECT_EQ(Read("ZMSHIP.DAT"), std::string(4, '\0') + "cccc");
  // The same when other record files were opened since (the layer knows the
  // last few it opened by name).
  OpenFile("User.IO", 1, FileMode::kRandom, 4);
  PutRecord(1, 1, "uuuu", 4);
  CloseFile(1);
  ASSERT_TRUE(DeleteFiles("ZMSHIP.DAT"));
  OpenFile("ZMSHIP.DAT", 1, FileMode::kRandom, 4);
  PutRecord(1, 1, "dddd", 4);
  CloseFile(1);
  OpenFile("User.IO", 1, FileMode::kRandom, 4);
  GetRecord(1, 1, buf, 4);
  CloseFile(1);
  EXPECT_EQ(std::string(buf, 4), "uuuu");
  EXPECT_EQ(Read("ZMSHIP.DAT"), "dddd");
  ASSERT_TRUE(DeleteFiles("User.IO"));
  // Text output creates a file that record access then finds, and input of a
  // deleted file fails with 53.
  OpenFile("LIST.TMP", 2, FileMode::kOutput);
  WriteText(2, "12");
  CloseFile(2);
  OpenFile("list.tmp", 1, FileMode::kRandom, 4);
  GetRecord(1, 1, buf, 4);
  CloseFile(1);
  EXPECT_EQ(std::string(buf, 4), "12\r\n");
  ASSERT_TRUE(DeleteFiles("LIST.TMP"));
  EXPECT_FALSE(OpenFile("list.tmp", 2, FileMode::kInput));
  EXPECT_EQ(Codes(), std::vector<int>{kFileNotFound});
}

TEST_F(FilesTest, ForgettingTheCachesKeepsOpenChannelsWorking) {
  Write("A.DAT", "aaaa");
  OpenFile("A.DAT", 1, FileMode::kRandom, 4);
  OpenFile("A.DAT", 2, FileMode::kRandom, 4);  // two channels, one file
  ForgetFileCaches();
  EXPECT_TRUE(PutRecord(1, 2, "bbbb", 4));
  char buf[4];
  EXPECT_TRUE(GetRecord(2, 2, buf, 4));
  EXPECT_EQ(std::string(buf, 4), "bbbb");
  CloseAllFiles();
  EXPECT_EQ(Read("A.DAT"), "aaaabbbb");
  EXPECT_TRUE(faults_->empty());
}

TEST_F(FilesTest, ReadOnlyFilesCanBeReadButNotWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Write("RO.DAT", "abcd");
  chmod(Path("RO.DAT").c_str(), 0444);
  ASSERT_TRUE(OpenFile("RO.DAT", 1, FileMode::kRandom, 4));
  char buf[4];
  EXPECT_TRUE(GetRecord(1, 1, buf, 4));
  EXPECT_FALSE(PutRecord(1, 1, "wxyz", 4));
  EXPECT_EQ(Codes(), std::vector<int>{kPermissionDenied});
  CloseFile(1);
  EXPECT_EQ(Read("RO.DAT"), "abcd");
}

}  // namespace
}  // namespace kavro
