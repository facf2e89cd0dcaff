#include "bench/large_world.h"

#include <cstdio>
#include <functional>
#include <random>

#include "bench/bench_util.h"
#include "lib/gamedata/records.h"

namespace kavro::bench {

namespace {

constexpr WorldSize kWholeWorld = {"x1", 32767, 1000, 5000, 5000, 5000, 300};
constexpr size_t kNameLetters = 8;
constexpr size_t kFlippedLetter = 3;  // the changed name letter
constexpr char kCaseBit = 0x20;
constexpr size_t kZeroFileLength = 4180;  // Skarvani.dat, aliens.dat
constexpr int kTransferDirItem = 10;
constexpr int kSettingsItems = 31;

// Live and baseline bytes of one kind: `count` entities after record 1.
struct KindFiles {
  std::string live, baseline;
};

KindFiles MakeKind(size_t length, int count, size_t in_use, int changed, std::mt19937& rng,
                   const std::function<void(std::string&, size_t, int)>& fill) {
  KindFiles f;
  f.baseline.assign((count + 1) * length, '\0');
  for (int n = 1; n <= count; ++n) {
    const size_t at = n * length;
    f.baseline[at] = kNameLetters;  // the name's length
    for (size_t i = 1; i <= kNameLetters; ++i) f.baseline[at + i] = static_cast<char>('A' + rng() % 26);
    if (in_use > 0) f.baseline[at + in_use] = 1;
    if (fill) fill(f.baseline, at, n);
  }
  f.live = f.baseline;
  std::uniform_int_distribution<int> pick(1, count);
  for (int i = 0; i < changed; ++i) {
    const size_t at = pick(rng) * length + kFlippedLetter;
    f.live[at] = static_cast<char>(f.live[at] ^ kCaseBit);  // a name letter changes case
  }
  return f;
}

}  // namespace

WorldSize ScaledWorld(double scale) {
  const auto part = [scale](int count) { return static_cast<int>(count * scale); };
  char name[16];
  std::snprintf(name, sizeof name, "x%g", scale);
  return {name,
          part(kWholeWorld.sectors),
          part(kWholeWorld.users),
          part(kWholeWorld.ships),
          part(kWholeWorld.ports),
          part(kWholeWorld.planets),
          part(kWholeWorld.changed_ports)};
}

std::vector<std::string> WriteGameFiles(const std::string& dir, const WorldSize& w) {
  std::mt19937 rng(1234);
  const auto tenth = [](int count) { return count * kChangedPercent / 100; };
  std::vector<std::pair<std::string, KindFiles>> kinds;
  kinds.emplace_back("ZMUSER", MakeKind(kUserRecordLength, w.users, UserRecord::kInUse, tenth(w.users), rng, {}));
  kinds.emplace_back("ZMSHIP", MakeKind(kShipRecordLength, w.ships, ShipRecord::kInUse, tenth(w.ships), rng, {}));
  std::uniform_int_distribution<int> port_of(0, w.ports * 2);  // about half the sectors hold a port
  kinds.emplace_back("ZMSECT", MakeKind(kSectorRecordLength, w.sectors, 0, tenth(w.sectors), rng,
                                        [&](std::string& b, size_t at, int) {
                                          const int p = port_of(rng);
                                          Put16(b, at + SectorRecord::kPortNumber, p <= w.ports ? p : 0);
                                        }));
  kinds.emplace_back("ZMPORT", MakeKind(kPortRecordLength, w.ports, PortRecord::kInUse, w.changed_ports, rng, {}));
  kinds.emplace_back("ZMPLAN", MakeKind(kPlanetRecordLength, w.planets, PlanetRecord::kInUse, tenth(w.planets), rng, {}));
  kinds.emplace_back("ZMCORP", MakeKind(kCorpRecordLength, kCorpCount, 0, tenth(kCorpCount), rng, {}));

  std::vector<std::string> files;
  for (const auto& [stem, f] : kinds) {
    WriteFile(dir + "/" + stem + ".DAT", f.live);
    WriteFile(dir + "/" + stem + ".RLL", f.baseline);
    files.push_back(dir + "/" + stem + ".DAT");
    files.push_back(dir + "/" + stem + ".RLL");
  }
  GameConfigRecord config;
  config.SetI16(GameConfigRecord::kSectorCount, static_cast<int16_t>(w.sectors));
  config.SetI16(GameConfigRecord::kUserCount, static_cast<int16_t>(w.users));
  config.SetI16(GameConfigRecord::kShipCount, static_cast<int16_t>(w.ships));
  config.SetI16(GameConfigRecord::kPortCount, static_cast<int16_t>(w.ports));
  config.SetI16(GameConfigRecord::kPlanetCount, static_cast<int16_t>(w.planets));
  WriteFile(dir + "/ZMCFIG.DAT", std::string(reinterpret_cast<const char*>(config.data()), config.kLength));
  WriteFile(dir + "/Skarvani.dat", std::string(kZeroFileLength, '\0'));
  WriteFile(dir + "/aliens.dat", std::string(kZeroFileLength, '\0'));
  return files;
}

std::string SettingsText(const std::string& site, const std::string& transfer_dir) {
  std::string nfo = site + "\r\nNO\r\n";
  for (int i = 3; i <= kSettingsItems; ++i) {
    nfo += (i == kTransferDirItem ? transfer_dir : std::to_string(i)) + "\r\n";
  }
  return nfo;
}

}  // namespace kavro::bench
