// The large game world the timed benchmarks share: the six main game files
// of a node with their baselines, a part of each kind changed since the
// baselines were taken.
//
// x1 is 32767 sectors, 5000 each of ports, planets and ships, 1000 users and
// 50 corporations, about 10% of each kind changed (300 ports); ScaledWorld
// scales every count but the corporations.
#ifndef KAVRO_BENCH_LARGE_WORLD_H_
#define KAVRO_BENCH_LARGE_WORLD_H_

#include <string>
#include <vector>

namespace kavro::bench {

struct WorldSize {
  std::string name;
  int sectors, users, ships, ports, planets, changed_ports;
};

constexpr int kChangedPercent = 10;

// "x0.5" for 0.5: the x1 counts times `scale`, rounded down.
WorldSize ScaledWorld(double scale);

// Writes ZMUSER, ZMSHIP, ZMSECT, ZMPORT, ZMPLAN and ZMCORP as .DAT (live)
// and .RLL (baseline) into `dir`, ZMCFIG.DAT with the world's counts, and
// zero-filled Skarvani.dat and aliens.dat. Returns the twelve live and
// baseline paths. The same size gives the same bytes every time.
std::vector<std::string> WriteGameFiles(const std::string& dir, const WorldSize& w);

// The 31-item KAVRO.NFO of a site: item 1 the site, item 2 NO, item 10 the
// transfer directory, the others their own numbers.
std::string SettingsText(const std::string& site, const std::string& transfer_dir);

}  // namespace kavro::bench

#endif  // KAVRO_BENCH_LARGE_WORLD_H_
