// NODEUP1's change scan on a large world, timed beside `cat` of the twelve
// live and baseline files it reads.
//
// Worlds: x1 is 32767 sectors, 5000 each of ports, planets and ships, 1000
// users and 50 corporations, about 10% of each kind changed (300 ports);
// x0.5 halves every count but the corporations. The scan is timed in this
// process (ClearChangeFiles + ScanForChanges, as step 104 runs them) and as a
// whole NODEUP1 run (COMSPEC and NODEUP2.OVR stand-ins that do nothing).
//
// Usage: nodeup1_bench [repetitions]   (default 7; the median is shown)
// With NODEUP1_BENCH_KEEP set, the worlds stay on disk for profiling.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/records.h"
#include "node/collect/change_scan.h"
#include "node/collect/change_writer.h"
#include "platform/screen.h"

namespace kavro {
namespace {

namespace fs = std::filesystem;

// Ports carry their own change count because they do not follow kChangedPercent: 300 of 5000 is 6
// percent.
struct WorldSize {
  const char* name;
  int sectors, users, ships, ports, planets, changed_ports;
};

// The order matters: Main compares scans[1] with scans[0] under the labels x1 and x0.5.
constexpr WorldSize kWorlds[] = {
    {"x0.5", 16383, 500, 2500, 2500, 2500, 150},
    {"x1", 32767, 1000, 5000, 5000, 5000, 300},
};
// Applied in whole numbers, rounding down: 16383 sectors give 1638 changes.
constexpr int kChangedPercent = 10;

using bench::Put16;
using bench::Spawn;
using bench::WriteFile;

// Live and baseline bytes of one kind: `count` entities after record 1.
struct KindFiles {
  // Both strings have the same length and differ in nothing but the case of some name letters.
  std::string live, baseline;
};

// Fills the baseline first, copies it to live and then alters the copy, so whatever `fill` writes
// is the same on both sides. An `in_use` of 0 stands for a kind without such a byte, since offset
// 0 is taken by the name length. Entities to change are drawn with repetition, and a second flip
// restores the letter, so `changed` is an upper limit.
KindFiles MakeKind(size_t length, int count, size_t in_use, int changed, std::mt19937& rng,
                   const std::function<void(std::string&, size_t, int)>& fill) {
  KindFiles f;
  // One record more than `count`: entity n starts at n * length, which leaves record 1 all zero.
  f.baseline.assign((count + 1) * length, '\0');
  for (int n = 1; n <= count; ++n) {
    const size_t at = n * length;
    f.baseline[at] = 8;  // a name length
    for (size_t i = 1; i <= 8; ++i) f.baseline[at + i] = static_cast<char>('A' + rng() % 26);
    if (in_use > 0) f.baseline[at + in_use] = 1;
    if (fill) fill(f.baseline, at, n);
  }
  f.live = f.baseline;
  std::uniform_int_distribution<int> pick(1, count);
  for (int i = 0; i < changed; ++i) {
    const size_t at = pick(rng) * length;
    // Offset 3 is the third of the eight letters written above. They are capitals, so flipping bit
    // 0x20 turns 'Q' (0x51) into 'q' (0x71) and keeps the record length.
    f.live[at + 3] = static_cast<char>(f.live[at + 3] ^ 0x20);  // a name letter changes case
  }
  return f;
}

// Writes each kind as a .DAT and .RLL pair and returns those twelve paths for `cat`; the settings
// and alien files written later are left out of the list. The seed is fixed and one generator
// serves the kinds in turn, so reordering the MakeKind calls changes the bytes of the worlds.
std::vector<std::string> BuildWorld(const std::string& dir, const WorldSize& w) {
  std::mt19937 rng(1234);
  const auto tenth = [](int count) { return count * kChangedPercent / 100; };
  std::vector<std::pair<std::string, KindFiles>> kinds;
  kinds.emplace_back("ZMUSER", MakeKind(kUserRecordLength, w.users, UserRecord::kInUse, tenth(w.users), rng, {}));
  kinds.emplace_back("ZMSHIP", MakeKind(kShipRecordLength, w.ships, ShipRecord::kInUse, tenth(w.ships), rng, {}));
  // For 5000 ports the draw runs from 0 to 10000; 1 to 5000 are kept and anything higher becomes
  // 0. Two sectors may name the same port.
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
  // The counts are stored as signed 16-bit words; the 32767 sectors of x1 are the most such a word
  // can hold.
  GameConfigRecord config;
  config.SetI16(GameConfigRecord::kSectorCount, static_cast<int16_t>(w.sectors));
  config.SetI16(GameConfigRecord::kUserCount, static_cast<int16_t>(w.users));
  config.SetI16(GameConfigRecord::kShipCount, static_cast<int16_t>(w.ships));
  config.SetI16(GameConfigRecord::kPortCount, static_cast<int16_t>(w.ports));
  config.SetI16(GameConfigRecord::kPlanetCount, static_cast<int16_t>(w.planets));
  WriteFile(dir + "/ZMCFIG.DAT", std::string(reinterpret_cast<const char*>(config.data()), config.kLength));
  std::string nfo = "B01\r\nNO\r\n";
  for (int i = 3; i <= 31; ++i) nfo += (i == 10 ? std::string("C:\\XFER\\") : std::to_string(i)) + "\r\n";
  WriteFile(dir + "/KAVRO.NFO", nfo);
  WriteFile(dir + "/Skarvani.dat", std::string(4180, '\0'));
  WriteFile(dir + "/aliens.dat", std::string(4180, '\0'));
  fs::copy_file("/bin/true", dir + "/NODEUP2.OVR", fs::copy_options::overwrite_existing);
  fs::create_directories(dir + "/KAVRO.TMP");
  return files;
}

// A steady clock keeps a change of the system time out of the measurement.
double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Needs at least one repetition, which Main ensures, because the middle element is read without a
// check. With an even count the upper of the two middle times is taken: of four sorted times, the
// third.
double Median(int repetitions, const std::function<void()>& work) {
  work();  // warm the page cache and the allocator
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) times.push_back(Milliseconds(work));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Repetitions share one process, so open channels, file caches and counts are cleared first;
// otherwise one run, or the previous world, would carry over into the next. These resets and the
// reading of the configuration are part of the measured time.
void ScanInProcess(const std::string& dir) {
  fs::current_path(dir);
  CloseAllFiles();
  ForgetFileCaches();
  Counts() = ChangeCounts{};
  ReadGameConfig();
  CloseAllFiles();
  ClearChangeFiles();
  CloseAllFiles();
  ScanForChanges();
  CloseAllFiles();
}

// Prints one tab-separated line whose last field is ms divided by reference_ms: 30 against 10
// gives 3.00.
void Row(const std::string& c, double ms, const std::string& reference, double reference_ms) {
  std::printf("nodeup1\t%s\t%.2f\t%s\t%.2f\t%.2f\n", c.c_str(), ms, reference.c_str(), reference_ms,
              ms / reference_ms);
}

int Main(int argc, char** argv) {
  // Text that is not a number makes atoi return 0, which is raised to 1 so that Median has a
  // sample.
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the X characters in this string itself,
  // which is why root is copied from it afterwards.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nodeup1-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string root = pattern;
  const std::string nodeup1 = std::string(KAVRO_BIN_DIR) + "/NODEUP1";
  Screen::Get().SetOutput(ScreenOutput::kNone);
  Runtime::Get().InstallRules({});

  std::vector<double> scans;
  for (const WorldSize& w : kWorlds) {
    const std::string dir = root + "/" + w.name;
    fs::create_directories(dir);
    const std::vector<std::string> files = BuildWorld(dir, w);
    std::vector<std::string> cat = {"/bin/cat"};
    cat.insert(cat.end(), files.begin(), files.end());
    // This time and the whole-run time include starting a process; the in-process scan does not.
    const double cat_ms = Median(repetitions, [&] { Spawn(dir, cat, {}); });
    const double scan_ms = Median(repetitions, [&] { ScanInProcess(dir); });
    const double run_ms = Median(repetitions, [&] {
      Spawn(dir, {nodeup1}, {"COMSPEC=/bin/true", "KAVRO_ROOT=" + dir});
    });
    scans.push_back(scan_ms);
    Row(std::string(w.name) + " scan, in process", scan_ms, "cat of the 12 files", cat_ms);
    Row(std::string(w.name) + " whole NODEUP1 run", run_ms, "cat of the 12 files", cat_ms);
  }
  // x1 doubles the counts except the corporations, so a ratio near 2 means that the scan time
  // grows in step with the world.
  Row("x1 scan", scans[1], "x0.5 scan", scans[0]);
  // ScanInProcess left the process inside a world directory, which is about to be removed.
  fs::current_path("/");
  if (std::getenv("NODEUP1_BENCH_KEEP") != nullptr) {
    std::fprintf(stderr, "worlds kept in %s\n", root.c_str());
  } else {
    fs::remove_all(root);
  }
  return 0;
}

}  // namespace
}  // namespace kavro

int main(int argc, char** argv) { return kavro::Main(argc, argv); }
