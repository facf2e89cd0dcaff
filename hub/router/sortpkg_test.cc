// SORTPKG run in a temporary hub directory with a recording interpreter that
// stands in for Pkunzip by leaving WORK.TMP\ID.
#include <string>
#include <vector>

#include "tests/stage_testutil.h"

namespace kavro::testing {
namespace {

class SortpkgTest : public StageTest {
 protected:
  // Runs the router with a package whose ID holds `id` (none when absent).
  RunResult Route(const std::string* id) const {
    // A null id leaves the variable unset, while an empty string still sets it, so a package
    // without an ID and one with an empty ID are separate cases.
    std::map<std::string, std::string> env;
    if (id != nullptr) env["KAVRO_UNZIP_ID"] = *id;
    return Run("SORTPKG", /*real_commands=*/false, env);
  }
};

TEST_F(SortpkgTest, FilesThePackageUnderTheSendersIdentifier) {
  WriteNfo("B00", "C:\\XFER\\");
  const std::string id = "  N01  \r\n";
  const RunResult result = Route(&id);
  EXPECT_EQ(result.output, "N01\n");
  // The whole list is compared, so order counts and nothing else may run. WORK.TMP is emptied
  // before RD, which removes only an empty directory, and no DEL of the package follows the copy.
  EXPECT_EQ(Commands(), (std::vector<std::string>{
                            "MD WORK.TMP",
                            "Pkunzip C:\\XFER\\KAVRDATA.DAT WORK.TMP",
                            "ECHO A | copy C:\\XFER\\KAVRDATA.DAT /B KAVRO.TMP\\KAVRDATA.N01",
                            "ECHO Y | del WORK.TMP",
                            "RD WORK.TMP",
                        }));
}

TEST_F(SortpkgTest, QuotedIdentifierLosesItsBlanks) {
  WriteNfo("B00", "");
  // The blanks inside the quotes go along with the quotes and the line end. With an empty transfer
  // directory the package name stands bare in the commands; index 2 is the copy, after MD and
  // Pkunzip.
  const std::string id = "\"  N02 \"\r\n";
  EXPECT_EQ(Route(&id).output, "N02\n");
  EXPECT_EQ(Commands()[2], "ECHO A | copy KAVRDATA.DAT /B KAVRO.TMP\\KAVRDATA.N02");
}

// An identifier that is no plain extension must neither run nor name
// anything: the package is deleted, as when its ID cannot be read.
TEST_F(SortpkgTest, RefusesAHostileIdentifier) {
  WriteNfo("B00", "C:\\XFER\\");
  // The refused values hold interpreter characters, path parts, an inner blank, a comma or a dot,
  // or they are empty or four characters long where an extension has three.
  for (std::string id : {"N|1", "A>B", "..", "..\\X", "A\\B", "N 1", "ABCD", "", "A.B", "*",
                         "\"A,B\"", "X&Y"}) {
    SCOPED_TRACE(id);
    Write("commands.log", "");
    const RunResult result = Route(&id);
    EXPECT_EQ(result.output, "");
    // The list stops at the DEL: after a refusal no command copies the package or clears WORK.TMP.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"MD WORK.TMP",
                                                    "Pkunzip C:\\XFER\\KAVRDATA.DAT WORK.TMP",
                                                    "DEL C:\\XFER\\KAVRDATA.DAT"}));
  }
}

TEST_F(SortpkgTest, PackageWithoutIdIsDeleted) {
  WriteNfo("B00", "C:\\XFER\\");
  EXPECT_EQ(Route(nullptr).output, "");
  EXPECT_EQ(Commands().back(), "DEL C:\\XFER\\KAVRDATA.DAT");
}

// An ID left in WORK.TMP by an earlier failed run must not name a package
// that brings none.
TEST_F(SortpkgTest, StaleIdDoesNotNameTheNextPackage) {
  WriteNfo("B00", "C:\\XFER\\");
  Write("WORK.TMP/ID", "N01\r\n");
  // Were the old ID read, the output would be N01 and the last command RD WORK.TMP.
  EXPECT_EQ(Route(nullptr).output, "");
  EXPECT_EQ(Commands().back(), "DEL C:\\XFER\\KAVRDATA.DAT");
}

TEST_F(SortpkgTest, SettingsFailuresDeleteThePackageNamedSoFar) {
  struct Case {
    const char* name;
    int items;  // 0: no KAVRO.NFO
    const char* del_line;
  };
  // With no settings or only 9 items the transfer directory is not yet known, so the bare name is
  // deleted; with 30 items it is known, though the settings still fail. The id is a good one, so
  // only the settings can cause the deletion.
  for (const Case& c : std::vector<Case>{{"missing", 0, "DEL KAVRDATA.DAT"},
                                         {"9 items", 9, "DEL KAVRDATA.DAT"},
                                         {"30 items", 30, "DEL C:\\XFER\\KAVRDATA.DAT"}}) {
    SCOPED_TRACE(c.name);
    std::remove(Path("KAVRO.NFO").c_str());
    if (c.items > 0) WriteNfo("B00", "C:\\XFER\\", c.items);
    Write("commands.log", "");
    const std::string id = "N01";
    const RunResult result = Route(&id);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(Commands(), std::vector<std::string>{c.del_line});
  }
}

TEST_F(SortpkgTest, LongTransferDirectory) {
  const std::string id = "N01";
  {
    SCOPED_TRACE("96 characters: the unpacking cannot run");
    // The Pkunzip line would be 8 + 96 + 21 = 125 characters. The run stops there, and the package
    // is not deleted.
    WriteNfo("B00", std::string(95, 'X') + "\\");
    Write("commands.log", "");
    const RunResult result = Route(&id);
    EXPECT_EQ(result.output, "unresolved error\n");
    EXPECT_EQ(Commands(), std::vector<std::string>{"MD WORK.TMP"});
  }
  {
    SCOPED_TRACE("76 characters with N01: the copy cannot run, the package is deleted");
    // Here the Pkunzip line is only 8 + 73 + 21 = 102 characters and runs, but the copy line would
    // be 14 + 73 + 16 + 22 = 125. The ID has been read by then, so N01 is still printed.
    const std::string dir = std::string(72, 'X') + "\\";  // 73 + 3 > 75
    WriteNfo("B00", dir);
    Write("commands.log", "");
    const RunResult result = Route(&id);
    EXPECT_EQ(result.output, "N01\n");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"MD WORK.TMP",
                                                    "Pkunzip " + dir + "KAVRDATA.DAT WORK.TMP",
                                                    "DEL " + dir + "KAVRDATA.DAT"}));
  }
}

// A real package, unpacked and filed by the shipped Pkunzip and interpreter.
TEST_F(SortpkgTest, FilesARealPackage) {
  if (!ShippedInterpreterPresent() || !FileExists("/usr/bin/zip")) {
    GTEST_SKIP() << "COMMAND.COM or zip missing";
  }
  WriteNfo("B00", "XFER\\");
  // The router issues no MD for KAVRO.TMP, so the directory must exist before the copy.
  MakeDirectory(Path("KAVRO.TMP"));
  MakeDirectory(Path("XFER"));
  MakeDirectory(Path("made"));
  Write("made/ID", "N02\r\n");
  Write("made/ZMUSER.WHT", std::string(120, 'u'));
  ASSERT_EQ(RunBinary("/usr/bin/zip", {"-q", Path("XFER/KAVRDATA.DAT"), "ID", "ZMUSER.WHT"},
                      Path("made"))
                .exit_code,
            0);
  // Taken before the run, so that both the filed copy and the package left in XFER are compared
  // with the original bytes.
  const std::string package = Read("XFER/KAVRDATA.DAT");
  const RunResult result = Run("SORTPKG", /*real_commands=*/true);
  EXPECT_NE(result.output.find("N02"), std::string::npos) << result.output;
  EXPECT_EQ(Read("KAVRO.TMP/KAVRDATA.N02"), package);
  EXPECT_EQ(Read("XFER/KAVRDATA.DAT"), package);
  EXPECT_FALSE(Exists("WORK.TMP"));
}

}  // namespace
}  // namespace kavro::testing
