// Pkunzip on archives made by Info-ZIP and on hostile ones.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "outside/zip_testutil.h"
#include "tests/testutil.h"

namespace kavro::testing {
namespace {

namespace fs = std::filesystem;

class PkunzipTest : public GameDirTest {
 protected:
  // The test directory is the working directory of the run, so the tests can pass bare names such
  // as KAVRDATA.DAT.
  RunResult Unzip(const std::string& archive, const std::string& target) {
    return RunBinary("Pkunzip", {archive, target}, dir_.path());
  }
  // Every path below the test directory, relative, sorted.
  std::vector<std::string> Tree() {
    // Directory iteration has no fixed order, so the paths are sorted before a test compares them
    // with a literal list.
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      paths.push_back(fs::relative(e.path(), dir_.path()).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

TEST_F(PkunzipTest, UnpacksStoredAndDeflatedMembersOfInfoZip) {
  Write("src/ID", "B01\r\n");
  Write("src/ZMSMF.OUT", std::string(4000, 'm'));
  Write("src/SUB/DEEP.DAT", "deep");
  std::string archive = Path("KAVRDATA.DAT");
  // The two zip runs fill one archive: -0 stores ID as it is, and the second run adds members with
  // compression on, where 4000 equal letters shrink well.
  ASSERT_EQ(RunBinary("/usr/bin/zip", {"-q", "-0", archive, "ID"}, Path("src")).exit_code, 0);
  ASSERT_EQ(RunBinary("/usr/bin/zip", {"-q", "-r", archive, "ZMSMF.OUT", "SUB"}, Path("src"))
                .exit_code, 0);
  RunResult listing = RunBinary("/usr/bin/unzip", {"-v", archive}, dir_.path());
  // Checks the archive itself: without both methods in the listing, the extraction below would not
  // exercise both decoders.
  ASSERT_NE(listing.output.find("Stored"), std::string::npos);
  ASSERT_NE(listing.output.find("Defl"), std::string::npos);

  MakeDirectory(Path("WORK.TMP"));
  RunResult r = Unzip("KAVRDATA.DAT", "work.tmp");  // the directory is found case-blind
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(Read("WORK.TMP/ID"), "B01\r\n");
  EXPECT_EQ(Read("WORK.TMP/ZMSMF.OUT"), std::string(4000, 'm'));
  EXPECT_EQ(Read("WORK.TMP/SUB/DEEP.DAT"), "deep");
}

TEST_F(PkunzipTest, MembersThatWouldLeaveTheTargetAreRefused) {
  MakeDirectory(Path("WORK.TMP"));
  // The names try the parent directory, a climb after a descent, a DOS separator, an absolute path
  // and a drive letter. The plain ID at the end shows that refusals do not stop the rest.
  MakeZip(Path("KAVRDATA.DAT"), {{"../evil1", "x"},
                                 {"SUB/../../evil2", "x"},
                                 {"..\\evil3", "x"},
                                 {Path("evil4"), "x"},  // absolute, into the test dir
                                 {"C:\\evil5", "x"},
                                 {"ID", "B01\r\n"}});
  RunResult r = Unzip("KAVRDATA.DAT", "WORK.TMP");
  for (const char* refused : {"../evil1", "SUB/../../evil2", "..\\evil3", "C:\\evil5"}) {
    EXPECT_NE(r.output.find(std::string("Refused ") + refused), std::string::npos) << refused;
  }
  // The exact tree also covers evil4, whose message is not checked above, and shows that
  // SUB/../../evil2 left no SUB directory behind.
  EXPECT_EQ(Tree(), (std::vector<std::string>{"KAVRDATA.DAT", "WORK.TMP", "WORK.TMP/ID"}));
}

TEST_F(PkunzipTest, NeverWritesThroughALinkInTheTarget) {
  MakeDirectory(Path("WORK.TMP"));
  MakeDirectory(Path("elsewhere"));
  // One link stands where a directory is needed and one where a file is needed. The member is
  // spelled "file" and the link FILE, so the match must be case-blind for the link to be noticed.
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("WORK.TMP/SUB").c_str()), 0);
  Write("elsewhere/passwd", "kept");
  ASSERT_EQ(symlink(Path("elsewhere/passwd").c_str(), Path("WORK.TMP/FILE").c_str()), 0);
  MakeZip(Path("KAVRDATA.DAT"), {{"SUB/ID", "x"}, {"file", "x"}, {"ID", "B01\r\n"}});
  RunResult r = Unzip("KAVRDATA.DAT", "WORK.TMP");
  EXPECT_NE(r.output.find("Refused SUB/ID"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Refused file"), std::string::npos) << r.output;
  // An ID here would mean that SUB/ID had been written through the directory link.
  EXPECT_EQ(ListDirectory(Path("elsewhere")), std::vector<std::string>{"passwd"});
  EXPECT_EQ(Read("elsewhere/passwd"), "kept");
  EXPECT_EQ(Read("WORK.TMP/ID"), "B01\r\n");
}

TEST_F(PkunzipTest, NoArchiveLeavesTheTargetAlone) {
  // The target has to exist, because it is checked before the archive is opened and would
  // otherwise give a different message.
  MakeDirectory(Path("WORK.TMP"));
  Write("KAVRDATA.DAT", "not a zip");
  RunResult r = Unzip("KAVRDATA.DAT", "WORK.TMP");
  EXPECT_NE(r.output.find("Cannot read"), std::string::npos);
  EXPECT_TRUE(ListDirectory(Path("WORK.TMP")).empty());
  EXPECT_NE(Unzip("MISSING.DAT", "WORK.TMP").output.find("Cannot read"), std::string::npos);
}

}  // namespace
}  // namespace kavro::testing
