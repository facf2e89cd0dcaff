// HUBUP1 applying a node's change files to a large hub world, timed beside
// `cat` of the files it reads and writes.
//
// The world: 32767 sectors, 5000 each of ports, planets and ships, 1000
// users and 50 corporations, every 20th slot of each kind free. The change
// files are built here from the documented layout (lib/gamedata/change_records.h):
// about 10% of each kind changed ("x1"), half of it ("x0.5") and twice it
// ("x2"); of the ports, planets and ships a third is new and takes a free
// slot. Ten new players arrive in NEWUSER.IO. Each run starts from a fresh
// copy of the world (not timed); HUBUP1 runs as a whole program with COMSPEC
// and HUBUP2.OVR stand-ins that do nothing.
//
// Usage: hubup1_bench [repetitions]   (default 5; the median is shown)
// With HUBUP1_BENCH_KEEP set, the world stays on disk for profiling.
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
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "lib/gamedata/change_records.h"
#include "lib/gamedata/records.h"

namespace kavro {
namespace {

namespace fs = std::filesystem;

constexpr int kSectors = 32767;
constexpr int kUsers = 1000;
constexpr int kShips = 5000;
constexpr int kPorts = 5000;
constexpr int kPlanets = 5000;
constexpr int kFreeEvery = 20;
constexpr int kNewPlayers = 10;

struct ChangeScale {
  const char* name;
  double fraction;  // of each kind's count
};
constexpr ChangeScale kScales[] = {{"x0.5", 0.05}, {"x1", 0.10}, {"x2", 0.20}};

using bench::Put16;
using bench::Spawn;
using bench::WriteFile;

void Put32(std::string& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
void PutName(std::string& b, size_t at, const std::string& name) {
  b[at] = static_cast<char>(name.size());
  b.replace(at + 1, name.size(), name);
}

void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// A game file of count entities (record 1 holds none); in_use at `in_use_at`
// for every slot but each kFreeEvery-th.
std::string GameFile(size_t length, int count, size_t in_use_at) {
  std::string file((static_cast<size_t>(count) + 1) * length, '\0');
  for (int n = 1; n <= count; ++n) {
    if (n % kFreeEvery == 0) continue;
    file[n * length + in_use_at] = 1;
  }
  return file;
}

void BuildWorld(const std::string& dir) {
  fs::create_directories(dir);
  std::string config(kGameConfigRecordLength, '\0');
  Put16(config, GameConfigRecord::kSectorCount, kSectors);
  Put16(config, GameConfigRecord::kUserCount, kUsers);
  Put16(config, GameConfigRecord::kShipCount, kShips);
  Put16(config, GameConfigRecord::kPortCount, kPorts);
  Put16(config, GameConfigRecord::kPlanetCount, kPlanets);
  WriteFile(dir + "/ZMCFIG.DAT", config);
  std::string sectors((kSectors + 1) * kSectorRecordLength, '\0');
  for (int n = 1; n <= kSectors; ++n) {
    Put32(sectors, n * kSectorRecordLength + SectorRecord::kForceCount, 100);
    Put16(sectors, n * kSectorRecordLength + SectorRecord::kForceOwner, n % 7);
  }
  WriteFile(dir + "/ZMSECT.DAT", sectors);
  WriteFile(dir + "/ZMUSER.DAT", GameFile(kUserRecordLength, kUsers, UserRecord::kInUse));
  WriteFile(dir + "/ZMSHIP.DAT", GameFile(kShipRecordLength, kShips, ShipRecord::kInUse));
  WriteFile(dir + "/ZMPORT.DAT", GameFile(kPortRecordLength, kPorts, PortRecord::kInUse));
  WriteFile(dir + "/ZMPLAN.DAT", GameFile(kPlanetRecordLength, kPlanets, PlanetRecord::kInUse));
  std::string corps((kCorpCount + 1) * kCorpRecordLength, '\0');
  for (int n = 1; n <= kCorpCount; n += 2) PutName(corps, n * kCorpRecordLength, "Corp");
  WriteFile(dir + "/ZMCORP.DAT", corps);
  for (const char* name : {"Skarvani.dat", "aliens.dat", "User.IO"}) WriteFile(dir + "/" + name, "");
  std::string nfo;
  for (int item = 1; item <= 31; ++item) nfo += (item == 1 ? std::string("B00") : std::to_string(item)) + "\r\n";
  WriteFile(dir + "/KAVRO.NFO", nfo);
  WriteScript(dir + "/HUBUP2.OVR", "exit 0\n");
}

// `count` change records of a kind: updates of in-use entities, every third
// one new (RecordNumber 0).
std::string ChangeFile(size_t length, int count, int entities, size_t name_at, bool creates) {
  std::string file;
  for (int k = 0; k < count; ++k) {
    std::string r(length, '\0');
    int n = 1 + (k * 7) % entities;
    if (n % kFreeEvery == 0) ++n;
    Put16(r, kChangeRecordNumber, creates && k % 3 == 0 ? kNewRecordNumber : n);
    if (name_at != 0) PutName(r, name_at, "Thing" + std::to_string(k));
    file += r;
  }
  return file;
}

std::vector<int> WriteChanges(const std::string& dir, double fraction) {
  const auto part = [fraction](int count) { return static_cast<int>(count * fraction); };
  const int sectors = part(kSectors), ports = part(kPorts), planets = part(kPlanets),
            ships = part(kShips), users = part(kUsers), corps = 5;
  std::string sector_file;
  for (int k = 0; k < sectors; ++k) {
    std::string r(kSectorChangeLength, '\0');
    const int n = 1 + (k * 10) % kSectors;
    Put16(r, kChangeRecordNumber, n);
    Put32(r, sector_change::kForces, 20);
    Put16(r, sector_change::kForcesOwner, k % 10 != 0 ? n % 7 : 9);  // one in ten riots
    r[sector_change::kFlag] = 3;
    sector_file += r;
  }
  WriteFile(dir + "/ZMSECT.WHT", sector_file);
  WriteFile(dir + "/ZMPORT.WHT", ChangeFile(kPortChangeLength, ports, kPorts, port_change::kName, true));
  WriteFile(dir + "/ZMPLAN.WHT", ChangeFile(kPlanetChangeLength, planets, kPlanets, planet_change::kName, true));
  WriteFile(dir + "/ZMSHIP.WHT", ChangeFile(kShipChangeLength, ships, kShips, ship_change::kName, true));
  WriteFile(dir + "/ZMUSER.WHT", ChangeFile(kUserChangeLength, users, kUsers, user_change::kName, false));
  WriteFile(dir + "/ZMCORP.WHT", ChangeFile(kCorpChangeLength, corps, kCorpCount, corp_change::kName, false));
  // Rlength.DAT: user, corporation, planet, port, sector, ship.
  std::string counts;
  for (int c : {users, corps, planets, ports, sectors, ships}) counts += " " + std::to_string(c) + " \r\n";
  WriteFile(dir + "/Rlength.DAT", counts);
  std::string players;
  for (int p = 0; p < kNewPlayers; ++p) players += "Player" + std::to_string(p) + "\r\nX\r\nB07\r\n";
  WriteFile(dir + "/NEWUSER.IO", players);
  return {sectors, ports, planets, ships, users, corps};
}

double TimeIt(const std::string& dir, const std::vector<std::string>& argv, const std::string& comspec) {
  const auto start = std::chrono::steady_clock::now();
  Spawn(dir, argv, comspec.empty() ? std::vector<std::string>{} : std::vector<std::string>{"COMSPEC=" + comspec});
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double MedianOf(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

const char* const kGameFiles[] = {"ZMSECT.DAT", "ZMUSER.DAT", "ZMSHIP.DAT",
                                  "ZMPORT.DAT", "ZMPLAN.DAT", "ZMCORP.DAT"};

void Restore(const std::string& pristine, const std::string& dir) {
  for (const char* name : kGameFiles) {
    fs::copy_file(pristine + "/" + name, dir + "/" + name, fs::copy_options::overwrite_existing);
  }
  for (const char* name : {"User.IO", "ZMOPENG.DAT"}) fs::remove(dir + "/" + name);
  WriteFile(dir + "/User.IO", "");
}

int Run(int repetitions) {
  const std::string root = fs::temp_directory_path() / ("hubup1_bench." + std::to_string(getpid()));
  const std::string pristine = root + "/pristine";
  const std::string dir = root + "/hub";
  BuildWorld(pristine);
  fs::create_directories(dir);
  fs::copy(pristine, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::string hubup1 = std::string(KAVRO_BIN_DIR) + "/HUBUP1";
  double previous_ms = 0;
  int previous_records = 0;
  for (const ChangeScale& scale : kScales) {
    const std::vector<int> counts = WriteChanges(dir, scale.fraction);
    int records = 0;
    for (int c : counts) records += c;
    std::vector<double> run_times, cat_times;
    for (int i = 0; i <= repetitions; ++i) {
      Restore(pristine, dir);
      const double run_ms = TimeIt(dir, {hubup1}, "/bin/true");
      // What the run read and wrote: the game files, the change files, the
      // counts, the new players, the lists and the log.
      std::vector<std::string> cat = {"/bin/cat"};
      for (const char* name : kGameFiles) cat.push_back(name);
      for (const char* name : {"ZMSECT.WHT", "ZMPORT.WHT", "ZMPLAN.WHT", "ZMCORP.WHT", "ZMUSER.WHT",
                               "ZMSHIP.WHT", "Rlength.DAT", "NEWUSER.IO", "ZMCORP.TMP", "ZMUSER.TMP",
                               "ZMPORT.TMP", "ZMPLAN.TMP", "ZMSHIP.TMP", "ZMOPENG.DAT", "User.IO"}) {
        cat.push_back(name);
      }
      const double cat_ms = TimeIt(dir, cat, "");
      if (i == 0) continue;  // warm-up
      run_times.push_back(run_ms);
      cat_times.push_back(cat_ms);
    }
    const double run_ms = MedianOf(run_times);
    const double cat_ms = MedianOf(cat_times);
    std::printf("hubup1\t%s (%d change records) whole HUBUP1 run\t%.2f\tcat of the files read and written\t%.2f\t%.2f\n",
                scale.name, records, run_ms, cat_ms, run_ms / cat_ms);
    if (previous_records != 0) {
      std::printf("hubup1\t%s, per added change record\t%.4f\t\t\t\n", scale.name,
                  (run_ms - previous_ms) / (records - previous_records));
    }
    previous_ms = run_ms;
    previous_records = records;
  }
  if (std::getenv("HUBUP1_BENCH_KEEP") == nullptr) {
    fs::remove_all(root);
  } else {
    std::fprintf(stderr, "world kept in %s\n", root.c_str());
  }
  return 0;
}

}  // namespace
}  // namespace kavro

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  return kavro::Run(repetitions);
}
