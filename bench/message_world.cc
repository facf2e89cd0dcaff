#include "bench/message_world.h"

#include <filesystem>
#include <random>

#include "bench/bench_util.h"
#include "lib/gamedata/records.h"

namespace kavro::bench {

namespace {

namespace fs = std::filesystem;

constexpr int kSiteCount = 10;
constexpr int kHubLetterShare = 100;  // the hub holds letters / 100 of its own
constexpr int kWholeLogLines = 2000;  // on each side of the sync marker
constexpr int kNewPlayers = 5;
constexpr size_t kSenderUser = 163;   // int16, not interpreted by the system
constexpr std::string_view kSyncMarkerLine = "~A\r\n";
constexpr std::string_view kLineEnd = "\r\n";
const char* const kMainFiles[] = {"ZMUSER", "ZMSHIP", "ZMSECT", "ZMPORT", "ZMPLAN", "ZMCORP"};

std::string SiteOf(int user) {
  const int site = user % kSiteCount;
  if (site == 0) return kHubSite;
  return "N0" + std::to_string(site);
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string UserIO(int users) {
  std::string file((static_cast<size_t>(users) + 1) * kUserIORecordLength, '\0');
  for (int u = 1; u <= users; ++u) {
    const size_t at = static_cast<size_t>(u) * kUserIORecordLength;
    file.replace(at + UserIORecord::kName, 12, Padded("Player " + std::to_string(u), 12));
    file.replace(at + UserIORecord::kHomeSiteId, UserIORecord::kHomeSiteIdWidth, SiteOf(u));
  }
  return file;
}

std::string Letters(const std::string& from, int count, int users, unsigned seed) {
  constexpr size_t kTextWidth = MessageRecord::kMsgText2;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> recipient(1, users);
  std::string file;
  file.reserve(static_cast<size_t>(count) * kMessageRecordLength);
  for (int i = 0; i < count; ++i) {
    std::string r(kMessageRecordLength, '\0');
    const int to = recipient(rng);
    r.replace(0, kTextWidth, Padded("letter " + std::to_string(i) + " from " + from + " to user " +
                                        std::to_string(to), kTextWidth));
    r.replace(MessageRecord::kMsgText2, MessageRecord::kMsgText2Width,
              Padded("a few words of greeting, news of the trade lanes", MessageRecord::kMsgText2Width));
    Put16(r, MessageRecord::kRecipientUser, to);
    Put16(r, kSenderUser, 1 + i % users);
    file += r;
  }
  return file;
}

std::string DailyLog(const std::string& site, int lines) {
  std::string log;
  for (int i = 0; i < lines; ++i) log += "~1" + site + "~2 old news " + std::to_string(i) + std::string(kLineEnd);
  log += kSyncMarkerLine;
  for (int i = 0; i < lines; ++i) log += "~1" + site + "~2 new news " + std::to_string(i) + std::string(kLineEnd);
  return log;
}

void MakeSiteDirectories(const std::string& dir) {
  fs::create_directories(dir + "/XFER");
  fs::create_directories(dir + "/KAVRO.TMP");
}

}  // namespace

MessageWorld ScaledMessageWorld(double scale) {
  return {ScaledWorld(scale), static_cast<int>(kWholeLetterCount * scale)};
}

void BuildNodeSite(const std::string& dir, const MessageWorld& world) {
  MakeSiteDirectories(dir);
  WriteGameFiles(dir, world.size);
  WriteFile(dir + "/KAVRO.NFO", SettingsText(kNodeSite, kTransferDir));
  WriteFile(dir + "/User.IO", UserIO(world.size.users));
  WriteFile(dir + "/ZMOPENG.DAT", DailyLog(kNodeSite, kWholeLogLines * world.letters / kWholeLetterCount));
  WriteFile(dir + "/ZMSMF.DAT", Letters(kNodeSite, world.letters, world.size.users, 1));
  std::string players;
  for (int p = 1; p <= kNewPlayers; ++p) {
    players += "Rookie " + std::to_string(p) + "\r\nnew at " + kNodeSite + "\r\n" + kNodeSite + "\r\n";
  }
  WriteFile(dir + "/NEWUSER.IO", players);
}

void BuildHubSite(const std::string& dir, const MessageWorld& world, const std::string& node_dir) {
  MakeSiteDirectories(dir);
  fs::create_directories(dir + "/MSG");
  for (const char* stem : kMainFiles) {
    fs::copy_file(node_dir + "/" + stem + ".RLL", dir + "/" + stem + ".DAT");
  }
  for (const char* name : {"ZMCFIG.DAT", "Skarvani.dat", "aliens.dat", "User.IO"}) {
    fs::copy_file(node_dir + "/" + name, dir + "/" + name);
  }
  WriteFile(dir + "/KAVRO.NFO", SettingsText(kHubSite, kTransferDir));
  WriteFile(dir + "/ZMOPENG.DAT", DailyLog(kHubSite, kWholeLogLines * world.letters / kWholeLetterCount));
  WriteFile(dir + "/ZMSMF.DAT",
            Letters(kHubSite, world.letters / kHubLetterShare, world.size.users, 2));
}

}  // namespace kavro::bench
