// A sysop's first exchanges: existing game directories set up as the README
// says, and a node's first day.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lib/gamedata/records.h"
#include "tests/exchange_testutil.h"

namespace kavro::testing {
namespace {

namespace fs = std::filesystem;
using namespace kavro::world;

// The sample world as the sites had it before they joined the network: game
// files and settings only, no baselines, no staging, message or transfer
// directories, no second stages. Each site is then set up with
// scripts/setup-site, and every program runs in a fresh shell with the
// export lines it printed, started by name.
class ReadmeSiteTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    if (IsSkipped()) return;
    for (const std::string& site : AllSites()) {
      for (const fs::directory_entry& entry : fs::directory_iterator(Dir(site))) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() || entry.path().extension() == ".RLL") fs::remove_all(entry.path());
        EXPECT_NE(name, "NODEUP2.OVR");
      }
    }
  }

  // scripts/setup-site GAME-DIR node|hub --make-transfer-dir, as the README
  // says; keeps the lines to run the programs with.
  void SetUpSite(const std::string& site) {
    const std::string role = site == kHubSite ? "hub" : "node";
    const RunResult run =
        RunBinary(std::string(KAVRO_SOURCE_DIR) + "/scripts/setup-site",
                  {Dir(site), role, "--make-transfer-dir"}, Dir(site), {{"KAVRO_BIN_DIR", BinDir()}});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::istringstream lines(run.output);
    std::string exports = "unset KAVRO_ROOT COMSPEC KAVRO_DRIVE_C\n";
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  export ", 0) == 0) exports += line + "\n";
    }
    ASSERT_NE(exports.find("export KAVRO_ROOT="), std::string::npos) << run.output;
    exports_[site] = exports;
    setup_output_[site] = run.output;
  }

  RunResult Start(const std::string& site, const std::string& program) const override {
    return RunBinary("/bin/bash", {"-c", exports_.at(site) + "exec " + program}, Dir(site),
                     {{"PATH", "/usr/bin:/bin"}});
  }

  std::map<std::string, std::string> exports_;
  std::map<std::string, std::string> setup_output_;
};

// Every name in use stands once in a game file: nothing was duplicated.
void ExpectEachNameOnce(const RecordFile& file, const std::string& what) {
  for (int n = 1; n <= file.Count(); ++n) {
    const std::string name = PascalName(file.Record(n));
    if (!name.empty()) {
      EXPECT_EQ(FindByName(file, name).size(), 1u) << what << " " << name;
    }
  }
}

TEST_F(ReadmeSiteTest, AFirstExchangeOnSitesSetUpAsTheReadmeSaysDoublesNothing) {
  for (const std::string& site : AllSites()) {
    SetUpSite(site);
    if (HasFatalFailure()) return;
  }
  for (const std::string& node : NodeSites()) {
    EXPECT_NE(setup_output_[node].find("made the baseline ZMUSER.RLL"), std::string::npos);
    EXPECT_EQ(ReadGameFile(Dir(node), "ZMUSER.RLL"), ReadGameFile(Dir(node), "ZMUSER.DAT"));
  }
  Exchange(1);
  if (HasFatalFailure()) return;

  // The hub, and the node whose reply came after both nodes were taken in.
  for (const std::string& site : {kHubSite, NodeSites().back()}) {
    SCOPED_TRACE(site);
    const std::string dir = Dir(site);
    const RecordFile users = LoadRecords(dir, "ZMUSER.DAT", kUserRecordLength);
    for (const std::string& home : AllSites()) {
      for (int user : UsersOf(home)) {
        const bool played = home != kHubSite && user == ChangedUser(home);
        EXPECT_EQ(I32At(users.Record(user), kUserCreditsAt),
                  kStartCredits + (played ? CreditsGain(1) : 0))
            << "user " << user;
      }
    }
    ExpectEachNameOnce(users, "user");
    ExpectEachNameOnce(LoadRecords(dir, "ZMSHIP.DAT", kShipRecordLength), "ship");
    const RecordFile corps = LoadRecords(dir, "ZMCORP.DAT", kCorpRecordLength);
    ExpectEachNameOnce(corps, "corporation");
    const int both = static_cast<int>(NodeSites().size());
    EXPECT_EQ(I16At(corps.Record(kSharedCorp), kCorpFundsAt), kStartFunds + both * kFundsGain);
    EXPECT_EQ(I16At(LoadRecords(dir, "ZMPORT.DAT", kPortRecordLength).Record(kSharedPort), kPortStockAt),
              kStartStock + both * kStockGain);
    EXPECT_EQ(I32At(LoadRecords(dir, "ZMPLAN.DAT", kPlanetRecordLength).Record(kSharedPlanet), kPlanetOreAt),
              kStartOre + both * kOreGain);
  }
}

// A node's first day with the last settings items empty: NODEUP1 writes the
// settings back, and NODEUP2 after the hand-over and NODEUP3 after the reply
// read the same 31 items from it.
class FirstDayTest : public DemoWorldTest {};

TEST_F(FirstDayTest, ANodeWhoseLastItemsAreEmptyExchangesOnItsFirstDay) {
  const std::string node = NodeSites().front();
  std::string nfo = node + "\r\nYES\r\n";
  std::string rewritten = node + "\r\nNO\r\n";
  for (int item = 3; item <= 24; ++item) {
    const std::string line = item == 10 ? "\\XFER\\" : "item" + std::to_string(item);
    nfo += line + "\r\n";
    rewritten += line + "\r\n";
  }
  for (int item = 25; item < 31; ++item) {
    nfo += "\r\n";
    rewritten += "\r\n";
  }
  nfo += "\"\"\r\n";
  rewritten += "\"\"\r\n";  // a bare empty line there would be no item
  WriteFileBytes(Dir(node) + "/KAVRO.NFO", nfo);

  Exchange(1);
  if (HasFatalFailure()) return;
  EXPECT_EQ(ReadFileBytes(Dir(node) + "/KAVRO.NFO"), rewritten);
  EXPECT_TRUE(FileExists(Dir(node) + "/Firstday"));
  const RecordFile hub_users = LoadRecords(Dir(kHubSite), "ZMUSER.DAT", kUserRecordLength);
  EXPECT_EQ(I32At(hub_users.Record(ChangedUser(node)), kUserCreditsAt), kStartCredits + CreditsGain(1));
}

}  // namespace
}  // namespace kavro::testing
