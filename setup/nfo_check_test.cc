#include "setup/nfo_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/testutil.h"

namespace kavro::setup {
namespace {

// `items` one per line with `line_end`, padded with "x" to `count` items.
std::string Nfo(std::vector<std::string> items, int count = 31, const std::string& line_end = "\r\n") {
  while (items.size() < static_cast<size_t>(count)) items.push_back("x");
  std::string text;
  for (const std::string& item : items) text += item + line_end;
  return text;
}

std::vector<std::string> Settings(const std::string& site, const std::string& transfer_dir) {
  return {site, "NO", "3", "4", "5", "6", "7", "8", "9", transfer_dir};
}

class NfoCheckTest : public testing::GameDirTest {
 protected:
  NfoCheckTest() { testing::MakeDirectory(Path("XFER")); }
  ~NfoCheckTest() override { unsetenv("KAVRO_DRIVE_C"); }

  // The problems found, all in one text to search.
  std::string Problems(const NfoCheck& check) {
    std::string all;
    for (const std::string& problem : check.problems) all += problem + "\n";
    return all;
  }
};

TEST_F(NfoCheckTest, AGoodFileHasNoProblems) {
  for (const char* dir : {"\\XFER\\", "C:\\xfer\\", "XFER\\", ""}) {
    SCOPED_TRACE(dir);
    Write("KAVRO.NFO", Nfo(Settings("N01", dir)));
    const NfoCheck check = CheckNfo();
    EXPECT_TRUE(check.found);
    EXPECT_EQ(check.items.size(), 31u);
    EXPECT_EQ(Problems(check), "");
    EXPECT_EQ(check.missing_transfer_dir, "");
  }
}

// Each fault a sysop meets, and the words that must name it.
TEST_F(NfoCheckTest, WhatIsWrongIsSaidInPlainWords) {
  struct Case {
    const char* what;
    std::string nfo;
    std::vector<std::string> said;
    size_t items_read;
  };
  std::string one_bare_lf = Nfo(Settings("N01", "\\XFER\\"));
  one_bare_lf.replace(one_bare_lf.find("3\r\n"), 3, "3\n");
  const std::vector<Case> cases = {
      {"LF line ends", Nfo(Settings("N01", "\\XFER\\"), 31, "\n"), {"LF alone", "one long item", "1 item(s)"}, 1},
      {"one LF line end", one_bare_lf,
       {"Line(s) 3 end in LF alone", "It holds 30 item(s)", "Item 10", "must end with a backslash"}, 30},
      {"30 items", Nfo(Settings("N01", "\\XFER\\"), 30), {"It holds 30 item(s)", "need 31"}, 30},
      {"empty lines at the end", Nfo(Settings("N01", "\\XFER\\"), 29) + "\r\n\r\n",
       {"It holds 29 item(s)", "last 2 line(s) are empty", "\"\""}, 29},
      {"a site with a dot", Nfo(Settings("N.1", "\\XFER\\")), {"Item 1", "\"N.1\"", "1 to 3 letters"}, 31},
      {"an empty site", Nfo(Settings("", "\\XFER\\")), {"Item 1", "\"\""}, 31},
      {"a site of 4", Nfo(Settings("N001", "\\XFER\\")), {"Item 1", "\"N001\""}, 31},
      {"a site of 2", Nfo(Settings("N1", "\\XFER\\")), {"\"N1\"", "3 characters"}, 31},
      {"no backslash", Nfo(Settings("N01", "\\XFER")), {"\"\\XFER\"", "\\XFERKAVRDATA.DAT"}, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("KAVRO.NFO", c.nfo);
    const NfoCheck check = CheckNfo();
    EXPECT_EQ(check.items.size(), c.items_read);
    for (const std::string& words : c.said) {
      EXPECT_NE(Problems(check).find(words), std::string::npos) << words << " in\n" << Problems(check);
    }
  }
}

TEST_F(NfoCheckTest, AMissingFileIsSaidSo) {
  const NfoCheck check = CheckNfo();
  EXPECT_FALSE(check.found);
  EXPECT_NE(Problems(check).find("There is no KAVRO.NFO"), std::string::npos);
}

// Where the transfer directory is on this disk: under KAVRO_ROOT for \,
// under KAVRO_DRIVE_C for C:\ (KAVRO_ROOT when it is not set).
TEST_F(NfoCheckTest, AMissingTransferDirectoryIsShownWhereItWouldBe) {
  struct Case {
    const char* dir;
    const char* drive_c;  // nullptr: not set
    std::string host;
    const char* setting;
  };
  const Case cases[] = {
      {"\\OUT\\", nullptr, Path("OUT"), "KAVRO_ROOT="},
      {"C:\\OUT\\", nullptr, Path("OUT"), "KAVRO_DRIVE_C is not set"},
      {"C:\\OUT\\", "XFER", Path("XFER/OUT"), "KAVRO_DRIVE_C="},
      {"OUT\\", nullptr, Path("OUT"), "game directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    if (c.drive_c != nullptr) setenv("KAVRO_DRIVE_C", Path(c.drive_c).c_str(), 1);
    else unsetenv("KAVRO_DRIVE_C");
    Write("KAVRO.NFO", Nfo(Settings("B00", c.dir)));
    const NfoCheck check = CheckNfo();
    EXPECT_EQ(check.missing_transfer_dir, c.host);
    EXPECT_NE(Problems(check).find(c.host + " on this disk"), std::string::npos) << Problems(check);
    EXPECT_NE(Problems(check).find(c.setting), std::string::npos) << Problems(check);
  }
}

TEST(ShownItemTest, ControlBytesAreNamed) {
  EXPECT_EQ(ShownItem("N01"), "\"N01\"");
  EXPECT_EQ(ShownItem("a\r\nb\tc\x01"), "\"a<CR><LF>b<TAB>c<byte 1>\"");
}

// The tool as setup-site runs it: it never waits for an answer without a
// terminal, and makes the directory when asked to.
TEST(NfoCheckToolTest, WithoutATerminalItPrintsTheCommandInsteadOfAsking) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir / "KAVRO.NFO", Nfo(Settings("N01", "\\XFER\\")));
  const std::map<std::string, std::string> env = {{"KAVRO_ROOT", dir.path()}};
  testing::RunResult run = testing::RunBinary("kavro-nfo-check", {}, dir.path(), env);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("To make it: mkdir -p '" + (dir / "XFER") + "'"), std::string::npos)
      << run.output;
  EXPECT_FALSE(testing::FileExists(dir / "XFER"));

  run = testing::RunBinary("kavro-nfo-check", {"--make-transfer-dir"}, dir.path(), env);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Made " + (dir / "XFER")), std::string::npos) << run.output;
  run = testing::RunBinary("kavro-nfo-check", {}, dir.path(), env);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(testing::RunBinary("kavro-nfo-check", {"--what"}, dir.path(), env).exit_code, 2);
}

}  // namespace
}  // namespace kavro::setup
