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
#include "bench/large_world.h"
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

const bench::WorldSize kWorlds[] = {bench::ScaledWorld(0.5), bench::ScaledWorld(1)};

using bench::Spawn;
using bench::WriteFile;

std::vector<std::string> BuildWorld(const std::string& dir, const bench::WorldSize& w) {
  std::vector<std::string> files = bench::WriteGameFiles(dir, w);
  WriteFile(dir + "/KAVRO.NFO", bench::SettingsText("B01", "C:\\XFER\\"));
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

void ScanInProcess(const std::string& dir) {
  fs::current_path(dir);
  CloseAllFiles();
  ForgetFileCaches();
  Counts() = ChangeCounts{};
  ReadGameConfig();
  CloseAllFiles();
  nodeup1::ClearChangeFiles();
  CloseAllFiles();
  nodeup1::ScanForChanges();
  CloseAllFiles();
}

// Prints one tab-separated line whose last field is ms divided by reference_ms: 30 against 10
// gives 3.00.
void Row(const std::string& c, double ms, const std::string& reference, double reference_ms) {
  std::printf("nodeup1\t%s\t%.2f\t%s\t%.2f\t%.2f\n", c.c_str(), ms, reference.c_str(), reference_ms,
              ms / reference_ms);
}

int Main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string root = bench::MakeTempDir("nodeup1-bench");
  if (root.empty()) return 1;
  const std::string nodeup1 = std::string(KAVRO_BIN_DIR) + "/NODEUP1";
  Screen::Get().SetOutput(ScreenOutput::kNone);
  Runtime::Get().InstallRules({});

  std::vector<double> scans;
  for (const bench::WorldSize& w : kWorlds) {
    const std::string dir = root + "/" + w.name;
    fs::create_directories(dir);
    const std::vector<std::string> files = BuildWorld(dir, w);
    std::vector<std::string> cat = {"/bin/cat"};
    cat.insert(cat.end(), files.begin(), files.end());
    const double cat_ms = Median(repetitions, [&] { Spawn(dir, cat, {}); });
    const double scan_ms = Median(repetitions, [&] { ScanInProcess(dir); });
    const double run_ms = Median(repetitions, [&] {
      Spawn(dir, {nodeup1}, {"COMSPEC=/bin/true", "KAVRO_ROOT=" + dir});
    });
    scans.push_back(scan_ms);
    Row(w.name + " scan, in process", scan_ms, "cat of the 12 files", cat_ms);
    Row(w.name + " whole NODEUP1 run", run_ms, "cat of the 12 files", cat_ms);
  }
  Row("x1 scan", scans[1], "x0.5 scan", scans[0]);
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
