#include "platform/dos_path.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/testutil.h"

namespace kavro {
namespace {

using testing::GameDirTest;

class DosPathTest : public GameDirTest {};

TEST_F(DosPathTest, ExistingComponentsAreFoundWithoutRegardToCase) {
  testing::MakeDirectory(Path("Msg"));
  Write("Msg/zmsmf.B00", "x");
  Write("ZMUSER.DAT", "x");
  // Both the directory and the file take their spelling from disk, not from the name asked for.
  EXPECT_EQ(HostPath("msg\\ZMSMF.b00"), "Msg/zmsmf.B00");
  EXPECT_EQ(HostPath("MSG/zmsmf.b00"), "Msg/zmsmf.B00");
  EXPECT_EQ(HostPath("zmuser.dat"), "ZMUSER.DAT");
  // A missing name keeps its spelling, under the found directory.
  EXPECT_EQ(HostPath("MSG\\ZMSMF.C01"), "Msg/ZMSMF.C01");
  // NEW does not exist, so every component keeps its given spelling and only the separators
  // change.
  EXPECT_EQ(HostPath("NEW\\SUB\\F.TXT"), "NEW/SUB/F.TXT");
  EXPECT_EQ(HostPath(""), "");
}

TEST_F(DosPathTest, AnExactSpellingWinsOverACaseTwin) {
  Write("id", "lower");
  Write("ID", "upper");
  EXPECT_EQ(HostPath("id"), "id");
  EXPECT_EQ(HostPath("ID"), "ID");
  // Neither twin is an exact match, and "ID" sorts before "id" in byte order.
  EXPECT_EQ(HostPath("Id"), "ID");  // the first twin by name
}

TEST_F(DosPathTest, RootAndDrivesMapToTheirSettings) {
  testing::MakeDirectory(Path("kavro.tmp"));
  testing::MakeDirectory(Path("xfer"));
  // The fixture points KAVRO_ROOT at the test directory.
  EXPECT_EQ(HostPath("\\KAVRO.TMP\\ID"), dir_.path() + "/kavro.tmp/ID");
  // No variable is set for drive C here, so it falls back to the root directory.
  EXPECT_EQ(HostPath("C:\\XFER\\KAVRDATA.DAT"), dir_.path() + "/xfer/KAVRDATA.DAT");
  testing::TempDir drive;
  setenv("KAVRO_DRIVE_D", drive.path().c_str(), 1);
  // IN and X are missing on the new drive and stay as typed; the lower-case "d" still finds the
  // upper-case variable.
  EXPECT_EQ(HostPath("d:\\IN\\X"), drive.path() + "/IN/X");
  // The environment belongs to the whole process, so the setting would carry over into later
  // tests.
  unsetenv("KAVRO_DRIVE_D");
}

TEST_F(DosPathTest, SplitAtTheLastSeparator) {
  EXPECT_EQ(SplitDosName("DIR\\SUB\\NAME.EXT").directory, "DIR\\SUB\\");
  EXPECT_EQ(SplitDosName("DIR\\SUB\\NAME.EXT").name, "NAME.EXT");
  EXPECT_EQ(SplitDosName("C:NAME").directory, "C:");
  EXPECT_EQ(SplitDosName("NAME").directory, "");
  EXPECT_EQ(SplitDosName("A/B").name, "B");
}

// Each row is a pattern, a name and whether they match. Blank padding explains the less obvious
// ones: "*" alone leaves the extension blank, so it takes "FIX" but not "FIX.EXE".
TEST(DosPatternTest, EightThreeRules) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "ZMUSER.DAT", true},    {"*.*", "FIX", true},
      {"*.TMP", "zmship.tmp", true},  {"*.TMP", "ZMSHIP.DAT", false},
      {"ZM*.DAT", "ZMCFIG.DAT", true}, {"Z*R.DAT", "ZMUSER.DAT", true},  // * fills the field
      {"ZMSMF.*", "ZMSMF", true},     {"*", "FIX", true},
      {"*", "FIX.EXE", false},        {"*.", "FIX", true},
      {"?", "A", true},               {"?", "AB", false},
      {"A?", "A", true},              {"ZMUSER.?", "ZMUSER.DAT", false},
      {"ZMUSER.???", "ZMUSER.DA", true},
      {"*.*", "longfilename.dat", false},  // no 8.3 name
      {"*.*", "a.b.c", false},        {"*.*", ".hidden", false},
      {"KAVRDATA.DAT", "kavrdata.dat", true},
      {"LONGERNAME.DAT", "LONGERNA.DAT", true},  // a pattern field is cut to its width
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST_F(DosPathTest, FindMatchingFilesListsFilesOnly) {
  testing::MakeDirectory(Path("Sub"));
  // A directory whose name fits the pattern, to show that it is left out both by the wildcard
  // search and when named outright.
  testing::MakeDirectory(Path("Sub/DIR.TMP"));
  Write("Sub/b.tmp", "");
  Write("Sub/A.TMP", "");
  Write("Sub/c.dat", "");
  // Upper case sorts first, so A.TMP comes before b.tmp whatever order the directory gives.
  EXPECT_EQ(FindMatchingFiles("SUB\\*.TMP"), (std::vector<std::string>{"Sub/A.TMP", "Sub/b.tmp"}));
  EXPECT_EQ(FindMatchingFiles("sub\\C.DAT"), std::vector<std::string>{"Sub/c.dat"});
  EXPECT_TRUE(FindMatchingFiles("SUB\\DIR.TMP").empty());
  EXPECT_TRUE(FindMatchingFiles("NOWHERE\\*.*").empty());
  EXPECT_TRUE(HasWildcards("A\\*.TMP"));
  EXPECT_FALSE(HasWildcards("A?B\\X.TMP"));  // only the last component counts
}

TEST(DosPathComponentTest, PlainComponents) {
  for (const char* good : {"B00", "ZMSMF.C01", "a b"}) EXPECT_TRUE(IsPlainComponent(good)) << good;
  for (const char* bad : {"", ".", "..", "..\\X", "A/B", "A\\B", "C:"}) {
    EXPECT_FALSE(IsPlainComponent(bad)) << bad;
  }
  // The explicit length keeps the NUL and the B; without it the string would be just "A", which is
  // a plain component.
  EXPECT_FALSE(IsPlainComponent(std::string("A\0B", 3)));
}

}  // namespace
}  // namespace kavro
