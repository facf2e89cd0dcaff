// COMMAND.COM /C on real files in a temporary game directory.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "tests/testutil.h"

namespace kavro::testing {
namespace {

const std::string kCtrlZ = "\x1a";

class CommandTest : public GameDirTest {
 protected:
  // The whole line travels as one argument behind /C, so its blanks, bars and redirections reach
  // the interpreter unsplit.
  RunResult Run(const std::string& line, const std::map<std::string, std::string>& env = {}) {
    return RunBinary("COMMAND.COM", {"/C", line}, dir_.path(), env);
  }
  // An executable script that records its arguments, one a line, and its input.
  void WriteTool(const std::string& name, const std::string& tag) {
    // The quoted "$@" keeps an argument whole even if it holds blanks, so the .args file shows
    // exactly where the line was split. Both file names are relative: they land in the directory
    // the tool runs in, not beside the tool.
    Write(name, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + tag +
                    ".args\"\ncat > \"" + tag + ".in\"\n");
    chmod(Path(name).c_str(), 0755);
  }
};

// Each case starts with a = "abc^Zjunk" and b = "def^Zmore".
struct CopyCase {
  const char* line;
  // The file to read back, which is the first source when the line names no target.
  const char* target;
  std::string expected;
};

// The bytes behind each Ctrl-Z tell the modes apart: a binary source brings them along, an ASCII
// source loses them and the mark. In "copy a + b /B c" the switch comes after b, so a keeps the
// ASCII default of a join and shrinks to abc, b is taken whole, and c inherits binary and gets no
// closing Ctrl-Z.
TEST_F(CommandTest, CopyModesFollowTheSwitchesAsDosDid) {
  const std::string a = "abc" + kCtrlZ + "junk", b = "def" + kCtrlZ + "more";
  const std::vector<CopyCase> cases = {
      {"copy a /B + b c", "c", a + b},                             // /B reaches b and c
      {"COPY /B a + b c", "c", a + b},                             // leading switch: all
      {"copy a + b c", "c", "abc" "def" + kCtrlZ},                 // ASCII join
      {"copy a+b c", "c", "abcdef" + kCtrlZ},                      // no blanks needed
      {"copy a + b /B c", "c", "abc" + b},                         // a ASCII, b and c binary
      {"copy a c", "c", a},                                        // one source: bytes
      {"copy a /A c", "c", "abc" + kCtrlZ},                        // ASCII single copy
      {"copy a/B+b/B c", "c", a + b},                              // switches glued on
      {"copy a /B + missing + b c", "c", a + b},                   // missing source skipped
      {"copy a /B + b", "a", a + b},                               // no target: appended to a
      {"copy c /B + b", "c", b},                                   // ... even to a missing one
      {"copy A /B + B C", "C", a + b},                             // names are case-blind
  };
  for (const CopyCase& c : cases) {
    Write("a", a);
    Write("b", b);
    // Both spellings have to go: names are matched case-blind, so a c left by the case before
    // would take the bytes that the last case expects under C.
    std::remove(Path("c").c_str());
    std::remove(Path("C").c_str());
    RunResult r = Run(c.line);
    EXPECT_EQ(Read(c.target), c.expected) << c.line;
    // A join counts as one file however many sources went into it, so each case reports 1.
    EXPECT_NE(r.output.find("1 file(s) copied"), std::string::npos) << c.line;
  }
}

// NODEUP3's join while its message file has a second name: the join goes
// to that name, and the other keeps what it held. A join that gives the
// target its own bytes again is not written (the file stays as it is).
TEST_F(CommandTest, AJoinOntoASecondNameOfASource) {
  const struct {
    const char* line;
    std::string hub;
    std::string expected;
    bool written;
  } cases[] = {
      {"echo Y |COpy ZMSMF.HUB /B + zmsmf.dat zmsmf.old >NUL", "", "letters", false},
      {"echo Y |COpy ZMSMF.HUB /B + zmsmf.dat zmsmf.old >NUL", "hub", "hubletters", true},
      {"copy ZMSMF.HUB + zmsmf.dat zmsmf.old", "", "letters" + kCtrlZ, true},  // ASCII: a Ctrl-Z
      {"copy zmsmf.dat /B + zmsmf.dat zmsmf.old", "", "lettersletters", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::remove(Path("zmsmf.old").c_str());
    Write("ZMSMF.HUB", c.hub);
    Write("ZMSMF.DAT", "letters");
    ASSERT_EQ(link(Path("ZMSMF.DAT").c_str(), Path("zmsmf.old").c_str()), 0);
    struct stat before, after;
    ASSERT_EQ(stat(Path("ZMSMF.DAT").c_str(), &before), 0);
    const RunResult r = Run(c.line);
    EXPECT_EQ(Read("zmsmf.old"), c.expected);
    EXPECT_EQ(Read("ZMSMF.DAT"), "letters");
    ASSERT_EQ(stat(Path("zmsmf.old").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino != before.st_ino, c.written);
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(CommandTest, CopyOverwritesAndKeepsNoTemporaryFile) {
  Write("ZMUSER.DAT", "new");
  // The old content is longer than the new, so a write that did not shorten the file would leave a
  // tail behind.
  Write("zmuser.rll", "a much longer earlier baseline");
  Run("echo Y | copy ZMUSER.DAT /B ZMUSER.RLL");
  EXPECT_EQ(Read("zmuser.rll"), "new");
  // The target keeps its lower-case spelling although the command names it in capitals, and no
  // second file appears.
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"ZMUSER.DAT", "zmuser.rll"}));
}

TEST_F(CommandTest, CopyOverAFileKeepsItsPermissionsAndItsLink) {
  Write("ZMOPENG.BAD", "merged log");
  Write("logs/zmopeng.dat", "old log");
  // 0640 differs from the 0644 a new file gets under the common umask of 022, so a file created
  // afresh would show.
  chmod(Path("logs/zmopeng.dat").c_str(), 0640);
  ASSERT_EQ(symlink("logs/zmopeng.dat", Path("ZMOPENG.DAT").c_str()), 0);
  Run("echo Y | COPY ZMOPENG.BAD /B ZMOPENG.DAT >NUL");
  EXPECT_EQ(Read("logs/zmopeng.dat"), "merged log");
  struct stat st;
  // lstat looks at the link itself, stat at the file behind it. Renaming a new file over
  // ZMOPENG.DAT would turn the link into a plain file and leave the old log in logs.
  ASSERT_EQ(lstat(Path("ZMOPENG.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(Path("logs/zmopeng.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(CommandTest, CopyIntoADirectoryKeepsTheSourceName) {
  Write("NEWUSER.IO", "players");
  Write("ID", "B01\r\n");
  // Made in lower case but named in capitals below, so the target has to be recognised as a
  // directory case-blind.
  MakeDirectory(Path("kavro.tmp"));
  Run("ECHO Y | copy NEWUSER.IO KAVRO.TMP");
  EXPECT_EQ(Read("kavro.tmp/NEWUSER.IO"), "players");
  Run("Copy ID \\KAVRO.TMP");  // from the drive root, which is the test dir
  EXPECT_EQ(Read("kavro.tmp/ID"), "B01\r\n");
  Run("copy ID NEWNAME");  // a missing target name is a file
  EXPECT_EQ(Read("NEWNAME"), "B01\r\n");
}

TEST_F(CommandTest, CopyWithAPatternCopiesEachOrJoinsThemIntoOneFile) {
  // The byte behind the Ctrl-Z separates the two paths: the copy into the directory is binary and
  // keeps it, while the join cuts it off and ends with a single new Ctrl-Z.
  Write("A.OUT", "a" + kCtrlZ + "x");
  Write("b.out", "b");
  MakeDirectory(Path("KAVRO.TMP"));
  Run("copy *.OUT KAVRO.TMP");
  EXPECT_EQ(ListDirectory(Path("KAVRO.TMP")), (std::vector<std::string>{"A.OUT", "b.out"}));
  EXPECT_EQ(Read("KAVRO.TMP/A.OUT"), "a" + kCtrlZ + "x");
  Run("copy *.out ALL.TXT");  // into one file: an ASCII join
  EXPECT_EQ(Read("ALL.TXT"), "ab" + kCtrlZ);
}

TEST_F(CommandTest, CopyOfMissingSourceCopiesNothing) {
  Write("target", "kept");
  RunResult r = Run("copy nosuch target");
  EXPECT_NE(r.output.find("File not found"), std::string::npos);
  EXPECT_EQ(Read("target"), "kept");
  // Two sources make this a join, which must not create its target when neither of them exists.
  r = Run("copy nosuch + alsonot joined");
  EXPECT_NE(r.output.find("File not found"), std::string::npos);
  EXPECT_FALSE(Exists("joined"));
}

TEST_F(CommandTest, CopyOntoItselfIsRefused) {
  Write("a.dat", "bytes");
  // Both spellings lead to the same host file, so comparing the names as text would not be enough.
  RunResult r = Run("copy A.DAT a.dat");
  EXPECT_NE(r.output.find("File cannot be copied onto itself"), std::string::npos);
  EXPECT_EQ(Read("a.dat"), "bytes");
}

TEST_F(CommandTest, DelMatchesNamesAndPatternsButNeverDirectories) {
  struct Case {
    const char* line;
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {"DEL *.OUT", {"AB.TXT", "AC.TXT", "D.OUT", "ZMSMF.DAT"}},
      {"del A?.TXT", {"D.OUT", "ZMOPENG.OUT", "ZMSMF.DAT", "zmsmf.out"}},
      {"del zmsmf.DAT", {"AB.TXT", "AC.TXT", "D.OUT", "ZMOPENG.OUT", "zmsmf.out"}},
      {"DEL *.*", {"D.OUT"}},
  };
  for (const Case& c : cases) {
    // Each case deletes some of these files, so the full set is written again before the next one.
    for (const char* name : {"AB.TXT", "AC.TXT", "ZMOPENG.OUT", "zmsmf.out", "ZMSMF.DAT"}) {
      Write(name, "x");
    }
    MakeDirectory(Path("D.OUT"));
    Run(c.line);
    // D.OUT is a directory whose name fits *.OUT and *.*, and it stays in each expected list.
    EXPECT_EQ(ListDirectory(dir_.path()), c.left) << c.line;
  }
}

TEST_F(CommandTest, DelOfADirectoryEmptiesItAndNothingMatchingSaysSo) {
  Write("WORK.TMP/ID", "B01");
  Write("WORK.TMP/ZMUSER.WHT", "x");
  MakeDirectory(Path("WORK.TMP/SUB"));
  Run("ECHO Y | del work.tmp");
  // Only the files inside go; the subdirectory and WORK.TMP itself remain.
  EXPECT_EQ(ListDirectory(Path("WORK.TMP")), std::vector<std::string>{"SUB"});
  EXPECT_NE(Run("DEL *.OUT").output.find("File not found"), std::string::npos);
}

TEST_F(CommandTest, RenFindsTheSourceCaseBlindAndNeverOverwrites) {
  Write("zmsmf.old", "joined");
  Run("ren ZMSMF.OLD zmsmf.dat");
  // The source is found although it is named in capitals, and the new name takes the spelling of
  // the command line.
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"zmsmf.dat"});
  EXPECT_EQ(Read("zmsmf.dat"), "joined");

  Write("ZMSMF.IN", "local");
  RunResult r = Run("REN ZMSMF.IN ZMSMF.DAT");  // zmsmf.dat is taken (case-blind)
  EXPECT_NE(r.output.find("Duplicate file name or file not found"), std::string::npos);
  EXPECT_EQ(Read("ZMSMF.IN"), "local");
  EXPECT_EQ(Read("zmsmf.dat"), "joined");

  Run("REN ZMSMF.IN SUB\\X");  // the new name stays in the source's directory
  EXPECT_TRUE(Exists("ZMSMF.IN"));
  EXPECT_NE(Run("REN NOSUCH X").output.find("not found"), std::string::npos);
}

TEST_F(CommandTest, MdAndRdRemoveOnlyEmptyDirectories) {
  Run("MD WORK.TMP");
  EXPECT_TRUE(HostIsDirectory(Path("WORK.TMP")));
  Write("WORK.TMP/ID", "x");
  EXPECT_NE(Run("RD work.tmp").output.find("not empty"), std::string::npos);
  EXPECT_TRUE(Exists("WORK.TMP/ID"));
  std::remove(Path("WORK.TMP/ID").c_str());
  Run("RD work.tmp");
  EXPECT_FALSE(Exists("WORK.TMP"));
}

TEST_F(CommandTest, IfExistRunsTheCommandOnlyForAnExistingFile) {
  Write("KAVRO.ASD", "x");
  Run("if exist KAVRO.ASD DEL KAVRO.ASD");
  EXPECT_FALSE(Exists("KAVRO.ASD"));
  Write("zmsmf.old", "x");
  RunResult r = Run("if exist ZMSMF.DAT del ZMSMF.DAT");
  EXPECT_EQ(r.output, "");  // nothing ran, so no "File not found"
  MakeDirectory(Path("DIR"));
  Run("IF EXIST DIR copy zmsmf.old copied");  // a directory is no file
  EXPECT_FALSE(Exists("copied"));
}

// COPY streams: a file larger than all the memory the interpreter may take
// is copied, and joined, whole.
TEST_F(CommandTest, CopyAndJoinKeepNoFileInMemory) {
  constexpr off_t kFileBytes = off_t{24} << 20;
  constexpr const char* kMemoryLimit = "--as=16777216";  // 16 MiB of address space
  const std::string big = Path("big");
  Write("big", "head");
  ASSERT_EQ(truncate(big.c_str(), kFileBytes), 0);  // the rest reads as zero bytes
  Write("tail", "tail");
  const std::string interpreter = BinDir() + "/COMMAND.COM";
  for (const char* line : {"copy big /B copied", "copy big /B + tail joined"}) {
    RunResult r = RunBinary("/usr/bin/prlimit", {kMemoryLimit, interpreter, "/C", line}, dir_.path());
    EXPECT_NE(r.output.find("1 file(s) copied"), std::string::npos) << line << ": " << r.output;
  }
  struct stat st;
  ASSERT_EQ(stat(Path("copied").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kFileBytes);
  ASSERT_EQ(stat(Path("joined").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kFileBytes + 4);
  const std::string joined = Read("joined");
  EXPECT_EQ(joined.substr(0, 4), "head");
  EXPECT_EQ(joined.substr(joined.size() - 4), "tail");
}

TEST_F(CommandTest, OutputRedirection) {
  Write("a", "x");
  // NUL swallows the report, yet the copy itself must still take place, as the next line checks.
  EXPECT_EQ(Run("echo Y | COPY a /B b >NUL").output, "");
  EXPECT_EQ(Read("b"), "x");
  Run("copy a c > report.txt");
  EXPECT_EQ(Read("report.txt"), "        1 file(s) copied\r\n");
  // No blank stands before the >>, so the text echoed is "more" with nothing trailing.
  Run("ECHO more>>report.txt");
  EXPECT_EQ(Read("report.txt"), "        1 file(s) copied\r\nmore\r\n");
}

TEST_F(CommandTest, OutsideCommandsAreFoundCaseBlindInTheCurrentDirectoryThenOnPath) {
  WriteTool("tool.exe", "cwd");
  MakeDirectory(Path("pbin"));
  WriteTool("pbin/Helper", "path");
  // Its .args file would appear only if the PATH were searched before the current directory.
  WriteTool("pbin/TOOL", "shadowed");
  std::map<std::string, std::string> env = {{"PATH", Path("pbin") + ":/usr/bin:/bin"}};

  Run("TOOL one  two", env);  // tool.exe of the current directory, before PATH
  EXPECT_EQ(Read("cwd.args"), "one\ntwo\n");
  EXPECT_FALSE(Exists("shadowed.args"));

  Run("ECHO Y | HELPER x", env);  // bare name on PATH, fed the answer
  EXPECT_EQ(Read("path.args"), "x\n");
  // The blank before the bar belongs to the first segment, so ECHO sends "Y " and a line end.
  EXPECT_EQ(Read("path.in"), "Y \r\n");

  EXPECT_NE(Run("NOSUCH arg", env).output.find("Bad command or file name"), std::string::npos);
}

// The spelling as written, or in upper case, is taken before any other
// spelling in the same directory (though a later extension); a directory
// named twice on PATH is one directory.
TEST_F(CommandTest, WithinADirectoryTheWrittenOrUpperCaseSpellingWins) {
  MakeDirectory(Path("pbin"));
  WriteTool("pbin/tool.com", "other");
  WriteTool("pbin/TOOL", "upper");
  std::map<std::string, std::string> env = {{"PATH", Path("pbin") + ":" + Path("pbin")}};
  Run("TOOL x", env);
  EXPECT_EQ(Read("upper.args"), "x\n");
  Run("Tool y", env);
  EXPECT_EQ(Read("upper.args"), "y\n");
  EXPECT_FALSE(Exists("other.args"));
  Run("tool.com z", env);
  EXPECT_EQ(Read("other.args"), "z\n");
}

TEST_F(CommandTest, TheShippedCommandsAreFoundBesideTheInterpreter) {
  Write("ID", "B01\r\n");
  // Neither the test directory nor this PATH is given a compress, so the command has to come from
  // the interpreter's own directory. NO mode then stages ID, which shows that it really ran.
  RunResult r = Run("compress NO C:\\XFER\\", {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.output.find("Bad command"), std::string::npos) << r.output;
  EXPECT_EQ(Read("KAVRO.TMP/ID"), "B01\r\n");
}

TEST_F(CommandTest, ArgumentsNeverReachAShell) {
  WriteTool("TOOL", "t");
  // The PATH names the usual home of touch, so a shell given this line could create the files.
  // Split at blanks alone, "$(touch" and "pwned);x" arrive as two ordinary arguments.
  Run("TOOL $(touch pwned);x `touch pwned2` && touch pwned3", {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(Read("t.args"), "$(touch\npwned);x\n`touch\npwned2`\n&&\ntouch\npwned3\n");
  EXPECT_FALSE(Exists("pwned"));
  EXPECT_FALSE(Exists("pwned2"));
  EXPECT_FALSE(Exists("pwned3"));
}

}  // namespace
}  // namespace kavro::testing
