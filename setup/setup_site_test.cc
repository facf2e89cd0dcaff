// scripts/setup-site run on small game directories.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/testutil.h"

namespace kavro {
namespace {

using testing::FileExists;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

std::string GoodNfo() {
  std::string text = "N01\r\nNO\r\n";
  for (int i = 3; i <= 31; ++i) text += (i == 10 ? std::string("\\XFER\\") : std::to_string(i)) + "\r\n";
  return text;
}

class SetupSiteTest : public ::testing::Test {
 protected:
  SetupSiteTest() {
    testing::MakeDirectory(dir_ / "XFER");
    WriteFileBytes(dir_ / "KAVRO.NFO", GoodNfo());
  }

  testing::RunResult SetUpSite(std::vector<std::string> args) const {
    args.insert(args.begin(), dir_.path());
    return testing::RunBinary(std::string(KAVRO_SOURCE_DIR) + "/scripts/setup-site", args,
                              dir_.path(), {{"KAVRO_BIN_DIR", testing::BinDir()}});
  }
  std::string Read(const std::string& name) const { return ReadFileBytes(dir_ / name); }
  void Write(const std::string& name, const std::string& bytes) const { WriteFileBytes(dir_ / name, bytes); }
  bool Exists(const std::string& name) const { return FileExists(dir_ / name); }

  testing::TempDir dir_;
};

// A node joins with baselines equal to its game files: each missing one is
// made as a byte copy of its game file, found in any spelling; one that is
// there is kept, now and on every later run.
TEST_F(SetupSiteTest, ANodesMissingBaselinesAreCopiesOfItsGameFiles) {
  const std::map<std::string, std::string> game_files = {
      {"ZMUSER.DAT", std::string("user\0\x1a\r\n", 8)}, {"zmship.dat", "ship"},
      {"ZMSECT.DAT", "sector"}, {"ZMPORT.DAT", "port"}, {"ZMPLAN.DAT", "planet"},
      {"ZMCORP.DAT", ""}};
  for (const auto& [name, bytes] : game_files) Write(name, bytes);
  Write("zmsect.rll", "older sector");

  testing::RunResult run = SetUpSite({"node"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Read("ZMUSER.RLL"), game_files.at("ZMUSER.DAT"));
  EXPECT_EQ(Read("ZMSHIP.RLL"), "ship");
  EXPECT_EQ(Read("zmsect.rll"), "older sector");
  EXPECT_FALSE(Exists("ZMSECT.RLL"));
  EXPECT_TRUE(Exists("ZMCORP.RLL"));
  for (const char* said : {"made the baseline ZMUSER.RLL, a copy of ZMUSER.DAT",
                           "made the baseline ZMSHIP.RLL, a copy of zmship.dat",
                           "kept the baseline zmsect.rll", "export KAVRO_ROOT=\"" }) {
    EXPECT_NE(run.output.find(said), std::string::npos) << said << " in\n" << run.output;
  }
  EXPECT_TRUE(Exists("NODEUP2.OVR"));
  EXPECT_TRUE(Exists("KAVRO.TMP"));

  Write("ZMUSER.DAT", "played since");
  run = SetUpSite({"node"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Read("ZMUSER.RLL"), game_files.at("ZMUSER.DAT"));
  EXPECT_EQ(run.output.find("made the baseline"), std::string::npos) << run.output;
}

TEST_F(SetupSiteTest, AGameFileMissingOrInTwoSpellingsIsReported) {
  for (const char* name : {"ZMUSER.DAT", "zmuser.dat", "ZMSHIP.DAT", "ZMSECT.DAT", "ZMPORT.DAT",
                           "ZMPLAN.DAT"}) {
    Write(name, name);
  }
  const testing::RunResult run = SetUpSite({"node"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("ZMUSER.DAT or ZMUSER.RLL in two spellings"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("no ZMCORP.DAT"), std::string::npos) << run.output;
  EXPECT_FALSE(Exists("ZMUSER.RLL"));
  EXPECT_FALSE(Exists("ZMCORP.RLL"));
  EXPECT_TRUE(Exists("ZMSHIP.RLL"));
}

TEST_F(SetupSiteTest, TheHubTakesNoBaselines) {
  Write("ZMUSER.DAT", "user");
  const testing::RunResult run = SetUpSite({"hub"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_FALSE(Exists("ZMUSER.RLL"));
  EXPECT_TRUE(Exists("HUBUP2.OVR"));
  EXPECT_TRUE(Exists("MSG"));
}

// What the settings check finds ends the run with 1 after everything else
// was done; without a terminal nothing waits for an answer.
TEST_F(SetupSiteTest, SettingsProblemsAreShownAndFailTheRun) {
  std::string nfo = GoodNfo();
  nfo.replace(nfo.find("\\XFER\\"), 6, "\\OUT\\");
  Write("KAVRO.NFO", nfo);
  testing::RunResult run = SetUpSite({"hub"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("KAVRO.NFO: Item 10"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("mkdir -p '" + (dir_ / "OUT") + "'"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("export COMSPEC="), std::string::npos) << run.output;
  EXPECT_TRUE(Exists("HUBUP2.OVR"));

  run = SetUpSite({"hub", "--make-transfer-dir"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(Exists("OUT"));
  EXPECT_EQ(SetUpSite({"hub", "--what"}).exit_code, 2);
}

}  // namespace
}  // namespace kavro
