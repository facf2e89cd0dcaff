// The mishaps of a real network, each on a whole exchange over the demo's
// world, compared with the same exchange without the mishap: a package that
// was not carried one night, a package filed and taken in again.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/gamedata/records.h"
#include "tests/exchange_world_testutil.h"
#include "tests/testutil.h"
#include "tests/world_builder.h"

namespace kavro::testing {
namespace {

using Action = ExchangeAction;

class ExchangeMishapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"NODEUP1", "HUBUP1", "SORTPKG", "COMMAND.COM", "COMPRESS"}) {
      if (!FileExists(BinDir() + "/" + program)) GTEST_SKIP() << program << " not built";
    }
  }

  // The outcome of `actions` on a fresh world.
  std::map<std::string, std::string> OutcomeOf(const std::vector<Action>& actions,
                                               std::string* screens = nullptr) {
    TempDir dir;
    ExchangeWorld world(dir.path());
    std::string screen_log;
    for (const Action& action : actions) {
      const std::string error = world.Do(action);
      EXPECT_EQ(error, "") << action.Name();
      if (action.kind == Action::kRun) {
        screen_log += ReadFileBytes(world.root() + "/" + action.site + ".screen");
      }
    }
    if (screens != nullptr) *screens = screen_log;
    return world.Outcome();
  }

  static size_t IndexOf(const std::vector<Action>& actions, Action::Kind kind,
                        const std::string& site, const std::string& program = "") {
    for (size_t i = 0; i < actions.size(); ++i) {
      if (actions[i].kind == kind && actions[i].site == site && actions[i].program == program) {
        return i;
      }
    }
    return actions.size();
  }
};

// The transfer failed one night: the node packs again before its package
// was carried. The new package carries the letters and new players of the
// waiting one, in front of the new ones; the changes need nothing, as the
// baselines have not moved.
TEST_F(ExchangeMishapTest, APackageNotCarriedReachesTheHubInTheNextOne) {
  const std::string node = world::NodeSites().front();
  std::vector<Action> undisturbed = OneExchange(1);
  const size_t packing = IndexOf(undisturbed, Action::kRun, node, "NODEUP1");
  // Without the mishap the players of both nights are packed at once.
  undisturbed.insert(undisturbed.begin() + static_cast<std::ptrdiff_t>(packing),
                     Action{Action::kPlay, node, "", 2});

  std::vector<Action> night_lost = OneExchange(1);
  night_lost.insert(night_lost.begin() + static_cast<std::ptrdiff_t>(packing + 1),
                    {Action{Action::kPlay, node, "", 2}, Action{Action::kRun, node, "NODEUP1"}});

  const auto expected = OutcomeOf(undisturbed);
  const auto outcome = OutcomeOf(night_lost);
  EXPECT_TRUE(outcome == expected) << DescribeDifferences(expected, outcome);
  // Both nights' letters reached the hub once.
  for (int round : {1, 2}) {
    for (const world::Letter& letter : world::LettersOf(node, round)) {
      if (world::HomeSiteOf(letter.recipient) != world::kHubSite) continue;
      EXPECT_EQ(world::CountLetter(outcome.at(world::kHubSite + "/ZMSMF.DAT"), letter), 1)
          << letter.Tag();
    }
  }
}

// The hub's batch runs twice, or a package is filed again after its reply
// was packed: the same bytes are not applied a second time.
TEST_F(ExchangeMishapTest, APackageFiledAgainIsNotAppliedTwice) {
  std::vector<Action> undisturbed = OneExchange(1);
  undisturbed.push_back({Action::kRun, world::kHubSite, "HUBUP1"});
  std::vector<Action> batch_twice = OneExchange(1);
  // The last package filed still stands in the transfer directory.
  batch_twice.push_back({Action::kRun, world::kHubSite, "SORTPKG"});
  batch_twice.push_back({Action::kRun, world::kHubSite, "HUBUP1"});

  const auto expected = OutcomeOf(undisturbed);
  std::string screens;
  const auto outcome = OutcomeOf(batch_twice, &screens);
  EXPECT_TRUE(outcome == expected) << DescribeDifferences(expected, outcome);
  EXPECT_NE(screens.find("applied before: removed"), std::string::npos) << screens;
}

// The older hub build packs no reply; each run is still kept once it ends,
// so the next run takes the next package in, not the same one again.
TEST_F(ExchangeMishapTest, TheOlderHubBuildKeepsEachRunItFinishes) {
  TempDir dir;
  ExchangeWorld world(dir.path());
  const std::string hub = world.Dir(world::kHubSite);
  std::filesystem::remove(hub + "/HUBUP2.OVR");
  std::filesystem::create_symlink(BinDir() + "/legacy/hub/HUBUP2.OVR", hub + "/HUBUP2.OVR");
  std::vector<Action> actions = {{Action::kPlay, world::kHubSite, "", 1}};
  for (const std::string& node : world::NodeSites()) {
    actions.push_back({Action::kPlay, node, "", 1});
    actions.push_back({Action::kRun, node, "NODEUP1"});
    actions.push_back({Action::kCarryPackage, node, ""});
    actions.push_back({Action::kRun, world::kHubSite, "SORTPKG"});
  }
  for (size_t i = 0; i < world::NodeSites().size(); ++i) {
    actions.push_back({Action::kRun, world::kHubSite, "HUBUP1"});
  }
  ASSERT_EQ(world.DoAll(actions), "");

  const world::RecordFile users = world::LoadRecords(hub, "ZMUSER.DAT", kUserRecordLength);
  for (const std::string& node : world::NodeSites()) {
    EXPECT_EQ(world::FindByName(users, world::NewPlayerName(node, 1)).size(), 1u) << node;
  }
  EXPECT_FALSE(FileExists(hub + "/KAVRO.TMP/JOURNAL/UNDO"));
  std::string applied = ReadFileBytes(hub + "/KAVRO.TMP/JOURNAL/APPLIED");
  EXPECT_EQ(std::count(applied.begin(), applied.end(), '\n'), 2);
}

}  // namespace
}  // namespace kavro::testing
