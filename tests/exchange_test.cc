// The whole exchange, end to end: a hub and two nodes built by the world
// builder, two full exchanges with the built programs and the shipped
// outside commands, the packages carried between the transfer directories.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "lib/gamedata/records.h"
#include "tests/exchange_testutil.h"

namespace kavro::testing {
namespace {

using namespace kavro::world;

// The nodes' site identifiers: the demo's, and any plain DOS extension.
class ExchangeTest : public DemoWorldTest,
                     public ::testing::WithParamInterface<std::vector<std::string>> {
 protected:
  void SetUp() override {
    NodeSites() = GetParam();
    DemoWorldTest::SetUp();
  }
  void TearDown() override { NodeSites() = kDemoNodes; }

  static inline const std::vector<std::string> kDemoNodes = NodeSites();
};

// Messages: where a letter may stand after the exchanges. A letter to a
// node that the hub filed after that node's last reply waits at the hub.
int Deliveries(const std::string& hub_dir, const std::map<std::string, std::string>& site_dirs,
               const Letter& letter, const std::string& home) {
  int count = 0;
  for (const auto& [site, dir] : site_dirs) {
    const int here = CountLetter(ReadGameFile(dir, "ZMSMF.DAT"), letter);
    EXPECT_TRUE(here == 0 || site == home) << letter.Tag() << " also at " << site;
    count += here;
  }
  if (home != kHubSite) {
    count += CountLetter(ReadGameFile(hub_dir, "MSG\\ZMSMF." + home), letter);
  }
  return count;
}

TEST_P(ExchangeTest, TwoFullExchanges) {
  for (int round = 1; round <= kRounds; ++round) {
    Exchange(round);
    if (HasFatalFailure()) return;
  }

  const std::string hub = Dir(kHubSite);
  const std::string n1 = Dir(NodeSites()[0]);
  const std::string n2 = Dir(NodeSites()[1]);

  // Every change made at a node reached the hub's game files.
  const RecordFile users = LoadRecords(hub, "ZMUSER.DAT", kUserRecordLength);
  const RecordFile ships = LoadRecords(hub, "ZMSHIP.DAT", kShipRecordLength);
  const RecordFile sectors = LoadRecords(hub, "ZMSECT.DAT", kSectorRecordLength);
  const RecordFile ports = LoadRecords(hub, "ZMPORT.DAT", kPortRecordLength);
  const RecordFile planets = LoadRecords(hub, "ZMPLAN.DAT", kPlanetRecordLength);
  const RecordFile corps = LoadRecords(hub, "ZMCORP.DAT", kCorpRecordLength);
  const RecordFile user_io = LoadRecords(hub, "User.IO", kUserIORecordLength);
  int32_t all_credits = 0;
  for (int r = 1; r <= kRounds; ++r) all_credits += CreditsGain(r);
  for (const std::string& node : NodeSites()) {
    SCOPED_TRACE(node);
    const int user = ChangedUser(node);
    EXPECT_EQ(I32At(users.Record(user), kUserCreditsAt), kStartCredits + all_credits);
    EXPECT_EQ(I32At(ships.Record(user), kShipCargoAt), kStartCargo + kRounds * kCargoGain);
    const std::string sector = sectors.Record(ForceSector(node));
    EXPECT_EQ(I32At(sector, SectorRecord::kForceCount), kFighters);
    EXPECT_EQ(I16At(sector, SectorRecord::kForceOwner), user);
    for (int r = 1; r <= kRounds; ++r) {
      EXPECT_EQ(FindByName(ships, NewShipName(node, r)).size(), 1u) << r;
      EXPECT_EQ(FindByName(corps, NewCorpName(node, r)).size(), 1u) << r;
      // New players are admitted once, with their home site.
      const std::vector<int> admitted = FindByName(users, NewPlayerName(node, r));
      EXPECT_EQ(admitted.size(), 1u) << r;
      for (int user : admitted) {
        EXPECT_EQ(user_io.Record(user).substr(UserIORecord::kHomeSiteId, 3), node);
      }
    }
  }
  const int both = static_cast<int>(NodeSites().size()) * kRounds;
  EXPECT_EQ(I16At(ports.Record(kSharedPort), kPortStockAt), kStartStock + both * kStockGain);
  EXPECT_EQ(I32At(planets.Record(kSharedPlanet), kPlanetOreAt), kStartOre + both * kOreGain);
  EXPECT_EQ(I16At(corps.Record(kSharedCorp), kCorpFundsAt), kStartFunds + both * kFundsGain);

  // ...and then the other node: N02's last reply came after N01's last
  // merge; N01's last reply carries N02's first round.
  const RecordFile n2_users = LoadRecords(n2, "ZMUSER.DAT", kUserRecordLength);
  EXPECT_EQ(I32At(n2_users.Record(ChangedUser(NodeSites()[0])), kUserCreditsAt),
            kStartCredits + all_credits);
  EXPECT_EQ(FindByName(LoadRecords(n2, "ZMSHIP.DAT", kShipRecordLength),
                       NewShipName(NodeSites()[0], kRounds)).size(), 1u);
  const RecordFile n1_users = LoadRecords(n1, "ZMUSER.DAT", kUserRecordLength);
  EXPECT_EQ(I32At(n1_users.Record(ChangedUser(NodeSites()[1])), kUserCreditsAt),
            kStartCredits + CreditsGain(1));
  EXPECT_EQ(FindByName(LoadRecords(n1, "ZMCORP.DAT", kCorpRecordLength),
                       NewCorpName(NodeSites()[1], 1)).size(), 1u);

  // Every message reached its recipient's site exactly once.
  const std::map<std::string, std::string> site_dirs = {
      {kHubSite, hub}, {NodeSites()[0], n1}, {NodeSites()[1], n2}};
  for (const std::string& from : AllSites()) {
    for (int r = 1; r <= kRounds; ++r) {
      for (const Letter& letter : LettersOf(from, r)) {
        EXPECT_EQ(Deliveries(hub, site_dirs, letter, HomeSiteOf(letter.recipient)), 1)
            << letter.Tag();
      }
    }
  }
  // N02's second-round letter to N01 waits at the hub for N01's next reply.
  EXPECT_EQ(CountLetter(ReadGameFile(hub, "MSG\\ZMSMF." + NodeSites()[0]),
                        {NodeSites()[1], kRounds, UsersOf(NodeSites()[0]).front()}),
            1);

  // Daily logs end with one marker; every site's lines arrived once.
  for (const std::string& site : AllSites()) {
    SCOPED_TRACE(site);
    const std::vector<std::string> log = LogLines(Dir(site));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "~A");
    EXPECT_EQ(std::count(log.begin(), log.end(), "~A"), 1);
  }
  const std::vector<std::string> hub_log = LogLines(hub);
  for (const std::string& site : AllSites()) {
    for (int r = 1; r <= kRounds; ++r) {
      EXPECT_EQ(std::count(hub_log.begin(), hub_log.end(), LogLine(site, r)), 1)
          << site << " " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sites, ExchangeTest,
                         ::testing::Values(std::vector<std::string>{"N01", "N02"},
                                           std::vector<std::string>{"N01", "N#1"}),
                         [](const auto& info) { return info.index == 0 ? "Demo" : "Punctuation"; });

}  // namespace
}  // namespace kavro::testing
