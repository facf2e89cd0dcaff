// Whole exchanges on the world builder's sample world: a hub and two nodes,
// the built programs and the shipped outside commands, the packages carried
// between the transfer directories as the sites' mail would.
#ifndef KAVRO_TESTS_EXCHANGE_TESTUTIL_H_
#define KAVRO_TESTS_EXCHANGE_TESTUTIL_H_

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testutil.h"
#include "tests/world_builder.h"

namespace kavro::testing {

class ExchangeFixture : public ::testing::Test {
 protected:
  // Skips the test unless every program is built; builds the world.
  void SetUp() override {
    for (const std::string& program : NeededPrograms()) {
      if (!FileExists(BinDir() + "/" + program)) GTEST_SKIP() << program << " not built";
    }
    world::BuildWorld(root_.path());
  }

  static const std::vector<std::string>& NeededPrograms() {
    static const std::vector<std::string> programs = {
        "NODEUP1", "NODEUP2.OVR", "NODEUP3", "SORTPKG", "HUBUP1", "HUBUP2.OVR", "COMMAND.COM",
        "COMPRESS", "UNCOMP", "UNCOMP-s", "Pkunzip", "EXTERN", "FIX.EXE"};
    return programs;
  }

  static std::vector<std::string> AllSites() {
    std::vector<std::string> sites = {world::kHubSite};
    sites.insert(sites.end(), world::NodeSites().begin(), world::NodeSites().end());
    return sites;
  }
  std::string Dir(const std::string& site) const { return root_.path() + "/" + site; }

  // The hand-over finds the second stages through links in each game directory.
  void LinkSecondStages() const {
    for (const std::string& site : AllSites()) {
      for (const char* stage : {"NODEUP2.OVR", "HUBUP2.OVR"}) {
        std::filesystem::create_symlink(BinDir() + "/" + stage, Dir(site) + "/" + stage);
      }
    }
  }

  // How a program is started in a site's game directory: by default with the
  // settings the README gives, the drive root at the game directory.
  virtual RunResult Start(const std::string& site, const std::string& program) const {
    return RunBinary(program, {}, Dir(site),
                     {{"COMSPEC", BinDir() + "/COMMAND.COM"},
                      {"KAVRO_ROOT", Dir(site)},
                      {"PATH", BinDir() + ":/usr/bin:/bin"}});
  }

  // Runs a program and fails the test on any failure report it shows.
  void RunAt(const std::string& site, const std::string& program) const {
    const RunResult result = Start(site, program);
    ASSERT_EQ(result.exit_code, 0) << program << " at " << site << ": " << result.output;
    for (const char* report : {"unexpected Error", " in module ", "unresolved error",
                               "Transfer directory not found"}) {
      ASSERT_EQ(result.output.find(report), std::string::npos)
          << program << " at " << site << ": " << result.output;
    }
  }

  // Moves a file between transfer directories, as the sites' mail would.
  void Carry(const std::string& from, const std::string& to) const {
    ASSERT_TRUE(FileExists(from)) << from;
    std::filesystem::rename(from, to);
  }

  // One exchange: the players act, each node packs and its package is filed
  // at the hub, the hub takes in one package per run and each reply goes
  // back to its node.
  void Exchange(int round) {
    SCOPED_TRACE("exchange " + std::to_string(round));
    world::PlayHubRound(Dir(world::kHubSite), round);
    for (const std::string& node : world::NodeSites()) {
      world::PlayNodeRound(Dir(node), node, round);
      RunAt(node, "NODEUP1");
      Carry(Dir(node) + "/XFER/KAVRDATA.DAT", Dir(world::kHubSite) + "/XFER/KAVRDATA.DAT");
      RunAt(world::kHubSite, "SORTPKG");
      EXPECT_TRUE(FileExists(Dir(world::kHubSite) + "/KAVRO.TMP/KAVRDATA." + node));
    }
    for (size_t i = 0; i < world::NodeSites().size(); ++i) {
      RunAt(world::kHubSite, "HUBUP1");
      std::vector<std::string> replies;
      for (const std::string& node : world::NodeSites()) {
        if (FileExists(Dir(world::kHubSite) + "/XFER/KAVRRPLY." + node)) replies.push_back(node);
      }
      ASSERT_EQ(replies.size(), 1u);
      const std::string node = replies.front();
      Carry(Dir(world::kHubSite) + "/XFER/KAVRRPLY." + node, Dir(node) + "/XFER/KAVRRPLY." + node);
      RunAt(node, "NODEUP3");
    }
  }

  TempDir root_;
};

// The world as the demo runs it: the second stages linked into every game
// directory, the other directories and the baselines as the builder made them.
class DemoWorldTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    if (IsSkipped()) return;
    LinkSecondStages();
  }
};

}  // namespace kavro::testing

#endif  // KAVRO_TESTS_EXCHANGE_TESTUTIL_H_
