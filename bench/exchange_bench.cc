// A whole exchange on the message world (message_world.h), with the real
// command interpreter and outside commands, the package and the reply
// carried between the sites as a sysop moves them: NODEUP1 handing over to
// NODEUP2.OVR, SORTPKG, HUBUP1 handing over to HUBUP2.OVR, NODEUP3.
//
// Each program is timed beside two references:
//   cat    `cat` of the files it and the commands it runs read and write
//          (each file once; a file that the run consumes, such as the old
//          message file, is read from a copy taken before the run, and a
//          scratch copy that is gone afterwards from a file of the same bytes)
//   floor  that cat plus a static empty program started as many times as
//          the program's command lines need: itself, one interpreter per
//          command line, one more for each outside program a line names, and
//          its hand-over
// and its peak memory: the largest resident set of any process it started.
// Each first stage runs three ways: alone, handing over to a stand-in (the
// empty program); its second stage alone, on what the first left; and the
// two together with the real hand-over, from the same files, whose outcome
// the exchange goes on with. A pair's references are the sums of its two
// stages' (one start fewer). PATH puts the usual system directories before
// the programs'.
//
// Worlds x0.25, x0.5 and x1 (x1: 32767 sectors, 5000 ports, planets and
// ships, 1000 users, 10% changed, 100 000 letters at the node). Every
// repetition starts from a fresh copy of the world (not timed).
//
// Usage: exchange_bench [repetitions]   (default 5; medians are shown)
//   EXCHANGE_BENCH_KEEP       keep the worlds on disk
//   EXCHANGE_BENCH_HASHES=F   write a hash of every file the exchange left
//                             (packages aside) to F, to compare two builds
//   EXCHANGE_BENCH_BIN=DIR    run the programs in DIR (another build's bin/)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/message_world.h"

namespace kavro::bench {
namespace {

namespace fs = std::filesystem;

const double kScales[] = {0.25, 0.5, 1};
constexpr int kStartSamples = 200;  // empty-program starts per sample
const char* const kFailureTexts[] = {"unexpected Error", "unresolved error", " in module ",
                                     "All the Zelmora files"};

// The programs as built, or those of EXCHANGE_BENCH_BIN.
const std::string kBin = std::getenv("EXCHANGE_BENCH_BIN") ? std::getenv("EXCHANGE_BENCH_BIN") : KAVRO_BIN_DIR;
const std::string kEmptyProgram = KAVRO_BENCH_EMPTY_PROGRAM;
const std::string kMeasureProgram = KAVRO_BENCH_MEASURE_PROGRAM;

// Every path below is relative to the run's directory, which holds node/
// and hub/; names are found without regard to case, as the programs spell
// some of them anew.
const std::vector<std::string> kGameStems = {"ZMUSER", "ZMSHIP", "ZMSECT",
                                             "ZMPORT", "ZMPLAN", "ZMCORP"};

std::vector<std::string> Each(const std::string& prefix, const std::vector<std::string>& names,
                              const std::string& suffix) {
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(prefix + n + suffix);
  return out;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct Stage {
  std::string label;
  std::string site;     // "node" or "hub": where it runs
  std::string program;  // in bin/
  int starts;
  std::vector<std::string> reads;   // as they stand before the run
  std::vector<std::string> writes;  // as they stand after it
};

// The rows, in the order they are shown.
enum StageIndex {
  kNodeup1,
  kNodeup2,
  kNodePair,
  kSortpkg,
  kHubup1,
  kHubup2,
  kHubPair,
  kNodeup3,
  kStageCount
};

std::vector<Stage> Stages() {
  const std::vector<std::string> node_changes =
      Join({Each("node/", kGameStems, ".WHT"), {"node/Rlength.DAT", "node/ID"}});
  std::vector<Stage> stages(kStageCount);
  // itself, two IF EXIST ... DEL lines, COPY ID, COMPRESS NO (two), the hand-over
  stages[kNodeup1] = {
      "NODEUP1 (stand-in hand-over)", "node", "NODEUP1", 7,
      Join({{"node/ZMCFIG.DAT", "node/KAVRO.NFO"}, Each("node/", kGameStems, ".DAT"),
            Each("node/", kGameStems, ".RLL")}),
      Join({node_changes, {"node/Skarvani.WHT", "node/ALIENS.WHT", "node/KAVRO.TMP/ID"},
            Each("node/KAVRO.TMP/", kGameStems, ".WHT"), {"node/KAVRO.TMP/Rlength.DAT"}})};
  // itself, EXTERN (two), three COPY lines, DEL, REN, COMPRESS ZIP (two);
  // the copies staged in KAVRO.TMP are packed and gone: their sources stand in
  stages[kNodeup2] = {
      "NODEUP2.OVR", "node", "NODEUP2.OVR", 10,
      Join({{"node/ZMOPENG.DAT", "node/KAVRO.NFO", "node/ZMCFIG.DAT", "node/User.IO",
             "node/ZMSMF.DAT", "node/NEWUSER.IO", "node/NEWUSER.IO"},
            Each("node/KAVRO.TMP/", kGameStems, ".WHT"),
            {"node/KAVRO.TMP/Rlength.DAT", "node/KAVRO.TMP/ID"}}),
      {"node/ZMOPENG.OUT", "node/ZMOPENG.OUT", "node/USER.OLD", "node/ZMSMF.OUT",
       "node/ZMSMF.OUT", "node/ZMSMF.DAT", "node/XFER/KAVRDATA.DAT"}};
  stages[kNodePair] = {"NODEUP1 + its real hand-over", "node", "NODEUP1", 0, {}, {}};
  // itself, MD, Pkunzip (two), COPY, DEL, RD; what Pkunzip put into
  // WORK.TMP is gone: the node's staged files stand in
  stages[kSortpkg] = {
      "SORTPKG", "hub", "SORTPKG", 7, {"hub/KAVRO.NFO", "hub/XFER/KAVRDATA.DAT"},
      Join({{"hub/KAVRO.TMP/KAVRDATA.N01", "node/ZMSMF.OUT", "node/ZMOPENG.OUT",
             "../pristine/node/NEWUSER.IO"},
            node_changes})};
  // itself, UNCOMP (two), the hand-over
  stages[kHubup1] = {
      "HUBUP1 (stand-in hand-over)", "hub", "HUBUP1", 4,
      Join({{"hub/KAVRO.NFO", "hub/ZMCFIG.DAT", "hub/KAVRO.TMP/KAVRDATA.N01", "hub/User.IO",
             "hub/ZMOPENG.DAT"},
            Each("hub/", kGameStems, ".DAT")}),
      Join({Each("hub/", kGameStems, ".WHT"),
            {"hub/Rlength.DAT", "hub/NEWUSER.IO", "hub/ZMOPENG.OUT", "hub/ZMSMF.OUT", "hub/ID",
             "hub/User.IO", "hub/ZMOPENG.DAT"},
            Each("hub/", {"ZMCORP", "ZMUSER", "ZMPORT", "ZMPLAN", "ZMSHIP"}, ".TMP"),
            Each("hub/", kGameStems, ".DAT")})};
  // itself, COPY of the log, the three message lines, COPY of B00,
  // COMPRESS HOST (two), FIX.EXE (two); the merged message file (now
  // replaced) has the bytes of ZMSMF.BAD, and the site files took every
  // letter of ZMSMF.RLL (some are emptied again once packed)
  stages[kHubup2] = {
      "HUBUP2.OVR", "hub", "HUBUP2.OVR", 10,
      Join({{"hub/ZMOPENG.DAT", "hub/ZMOPENG.OUT", "hub/ZMSMF.OUT", "hub/ZMSMF.DAT",
             "hub/KAVRO.NFO", "hub/ZMCFIG.DAT", "hub/User.IO", "hub/ID"},
            Each("hub/", kGameStems, ".DAT")}),
      {"hub/ZMOPENG.BAD", "hub/ZMOPENG.DAT", "hub/ZMSMF.BAD", "hub/ZMSMF.BAD", "hub/ZMSMF.RLL",
       "hub/ZMSMF.RLL", "hub/ZMSMF.DAT", "hub/XFER/KAVRRPLY.N01"}};
  stages[kHubPair] = {"HUBUP1 + its real hand-over", "hub", "HUBUP1", 0, {}, {}};
  // itself, UNCOMP-s (two), the three lines of the join, six COPY lines,
  // FIX.EXE (two)
  stages[kNodeup3] = {
      "NODEUP3", "node", "NODEUP3", 14,
      {"node/KAVRO.NFO", "node/ID", "node/XFER/KAVRRPLY.N01", "node/ZMSMF.DAT"},
      Join({Each("node/", kGameStems, ".DAT"),
            {"node/User.IO", "node/ZMOPENG.DAT", "node/ZMSMF.HUB", "node/ZMSMF.DAT"},
            Each("node/", kGameStems, ".RLL")})};
  return stages;
}

// Each pair and its two stages.
struct Pair {
  StageIndex pair, first, second;
};
constexpr Pair kPairs[] = {{kNodePair, kNodeup1, kNodeup2}, {kHubPair, kHubup1, kHubup2}};

// `relative` below `base`, each component matched without regard to case
// when it is not there as spelled; "" when it does not exist.
std::string FindCaseBlind(const std::string& base, const std::string& relative) {
  fs::path at = base;
  for (const fs::path& part : fs::path(relative)) {
    fs::path exact = at / part;
    if (part == ".." || fs::exists(exact)) {
      at = exact;
      continue;
    }
    std::string wanted = part.string();
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::toupper);
    bool found = false;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(at, error)) {
      std::string name = e.path().filename().string();
      std::transform(name.begin(), name.end(), name.begin(), ::toupper);
      if (name == wanted) {
        at = e.path();
        found = true;
        break;
      }
    }
    if (!found) return "";
  }
  return at.string();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs argv through the measuring helper, so that its peak memory is its own.
RunCost Measured(const std::string& dir, const std::vector<std::string>& argv,
                 const std::vector<std::string>& env, const std::string& result,
                 const std::string& output = "/dev/null") {
  std::vector<std::string> measured = {kMeasureProgram, result};
  measured.insert(measured.end(), argv.begin(), argv.end());
  SpawnMeasured(dir, measured, env, true, output);
  RunCost cost;
  std::ifstream in(result);
  double peak_kib = 0;
  if (in >> cost.ms >> peak_kib >> cost.exit_code) cost.peak_mb = peak_kib / 1024;
  return cost;
}

// One start of the static empty program, in ms.
double StartMs(const std::string& dir) {
  std::vector<double> samples;
  for (int s = 0; s < 5; ++s) {
    double total = 0;
    for (int i = 0; i < kStartSamples; ++i) total += Measured(dir, {kEmptyProgram}, {}, dir + "/cost").ms;
    samples.push_back(total / kStartSamples);
  }
  return Median(samples);
}

bool FailedOnScreen(const std::string& screen_file) {
  std::ifstream in(screen_file, std::ios::binary);
  const std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::any_of(std::begin(kFailureTexts), std::end(kFailureTexts),
                     [&](const char* text) { return screen.find(text) != std::string::npos; });
}

// Info-ZIP's unzip tests the archive whole and zipinfo lists it.
bool ReadsWithInfoZip(const std::string& dir, const std::string& package) {
  for (const char* tool : {"/usr/bin/unzip", "/usr/bin/zipinfo"}) {
    if (!fs::exists(tool)) continue;
    std::vector<std::string> argv = {tool};
    if (std::string(tool) == "/usr/bin/unzip") argv.push_back("-tqq");
    argv.push_back(package);
    if (SpawnMeasured(dir, argv, {}, false).exit_code != 0) return false;
  }
  return true;
}

// What one stage cost in one exchange.
struct StageCost {
  double ms = 0, cat_ms = 0, peak_mb = 0;
};

// What a stage cost over the repetitions.
struct Sample {
  std::vector<double> ms, cat_ms;
  double peak_mb = 0;
};

class Exchange {
 public:
  Exchange(std::string root, double scale) : root_(std::move(root)), scale_(scale) {}

  void Build() {
    const MessageWorld world = ScaledMessageWorld(scale_);
    BuildNodeSite(Pristine() + "/node", world);
    BuildHubSite(Pristine() + "/hub", world, Pristine() + "/node");
  }

  // One whole exchange from a fresh copy; false when a stage failed.
  bool Run(std::vector<StageCost>& costs, bool check_packages) {
    costs.assign(kStageCount, StageCost{});
    fs::remove_all(RunDir());
    fs::remove_all(Aside());
    fs::create_directories(Aside());
    fs::copy(Pristine(), RunDir(), fs::copy_options::recursive);
    fs::copy_file(kEmptyProgram, RunDir() + "/node/NODEUP2.OVR");
    fs::copy_file(kEmptyProgram, RunDir() + "/hub/HUBUP2.OVR");
    if (!RunStage(kNodeup1, costs) || !RunStage(kNodeup2, costs)) return false;
    // Again from the start, handing over for real.
    fs::remove_all(RunDir() + "/node");
    fs::copy(Pristine() + "/node", RunDir() + "/node", fs::copy_options::recursive);
    if (!RunPair(kPairs[0], costs)) return false;
    if (!Carry("node/XFER/KAVRDATA.DAT", "hub/XFER/KAVRDATA.DAT", check_packages) ||
        !RunStage(kSortpkg, costs)) {
      return false;
    }
    const std::string filed = Aside() + "/hub-filed";
    fs::copy(RunDir() + "/hub", filed, fs::copy_options::recursive);
    if (!RunStage(kHubup1, costs) || !RunStage(kHubup2, costs)) return false;
    fs::remove_all(RunDir() + "/hub");
    fs::rename(filed, RunDir() + "/hub");
    return RunPair(kPairs[1], costs) &&
           Carry("hub/XFER/KAVRRPLY.N01", "node/XFER/KAVRRPLY.N01", check_packages) &&
           RunStage(kNodeup3, costs);
  }

  // "<scale> <site>/<path> <bytes> <hash>" for every file the exchange left,
  // packages and the stand-ins aside.
  void WriteHashes(std::ostream& out) const {
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(RunDir())) {
      if (!e.is_regular_file() || e.is_symlink()) continue;
      const std::string name = e.path().filename().string();
      if (name.rfind("KAVRDATA.", 0) == 0 || name.rfind("KAVRRPLY.", 0) == 0) continue;
      files.push_back(fs::relative(e.path(), RunDir()).string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& relative : files) {
      std::ifstream in(RunDir() + "/" + relative, std::ios::binary);
      uint64_t hash = 1469598103934665603ull;  // FNV-1a
      uint64_t bytes = 0;
      for (char c; in.get(c); ++bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      char line[64];
      std::snprintf(line, sizeof line, " %llu %016llx\n", static_cast<unsigned long long>(bytes),
                    static_cast<unsigned long long>(hash));
      out << "x" << scale_ << " " << relative << line;
    }
  }

 private:
  std::string Pristine() const { return root_ + "/pristine"; }
  std::string RunDir() const { return root_ + "/run"; }
  std::string Aside() const { return root_ + "/aside"; }

  std::vector<std::string> Env(const std::string& dir) const {
    return {"PATH=/usr/local/bin:/usr/bin:/bin:" + kBin, "COMSPEC=" + kBin + "/COMMAND.COM",
            "KAVRO_ROOT=" + dir};
  }

  // Runs the stage and cats its files.
  bool RunStage(StageIndex index, std::vector<StageCost>& costs) {
    const Stage& stage = stages_[index];
    const std::string tag = Aside() + "/" + std::to_string(index);
    std::vector<std::string> cat = {"/bin/cat"};
    for (size_t r = 0; r < stage.reads.size(); ++r) {
      const std::string from = FindCaseBlind(RunDir(), stage.reads[r]);
      if (from.empty()) return Fail(stage, "no " + stage.reads[r] + " to read");
      cat.push_back(tag + "." + std::to_string(r));
      fs::copy_file(from, cat.back());
    }
    RunCost cost;
    if (!RunProgram(stage, cost)) return false;
    for (const std::string& written : stage.writes) {
      const std::string path = FindCaseBlind(RunDir(), written);
      if (path.empty()) return Fail(stage, "left no " + written);
      cat.push_back(path);
    }
    costs[index] = {cost.ms, Measured(RunDir(), cat, {}, tag + ".cost").ms, cost.peak_mb};
    return true;
  }

  // The first stage of a pair handing over to the real second stage, as a
  // site links it into its game directory.
  bool RunPair(const Pair& pair, std::vector<StageCost>& costs) {
    const Stage& stage = stages_[pair.pair];
    const Stage& second = stages_[pair.second];
    const std::string link = RunDir() + "/" + stage.site + "/" + second.program;
    fs::remove(link);
    fs::create_symlink(kBin + "/" + second.program, link);
    RunCost cost;
    if (!RunProgram(stage, cost)) return false;
    const StageCost& a = costs[pair.first];
    const StageCost& b = costs[pair.second];
    costs[pair.pair] = {cost.ms, a.cat_ms + b.cat_ms, cost.peak_mb};
    return true;
  }

  bool RunProgram(const Stage& stage, RunCost& cost) const {
    const std::string dir = RunDir() + "/" + stage.site;
    const std::string screen = Aside() + "/" + stage.program + ".screen";
    cost = Measured(dir, {kBin + "/" + stage.program}, Env(dir), screen + ".cost", screen);
    if (cost.exit_code != 0 || FailedOnScreen(screen)) {
      return Fail(stage, "failed; its screen is in " + screen);
    }
    return true;
  }

  bool Carry(const std::string& from, const std::string& to, bool check_packages) const {
    const std::string package = FindCaseBlind(RunDir(), from);
    std::string why;
    if (package.empty()) {
      why = "nothing to carry";
    } else if (check_packages && !ReadsWithInfoZip(RunDir(), package)) {
      why = "does not read with unzip and zipinfo";
    } else {
      fs::rename(package, RunDir() + "/" + to);
      return true;
    }
    std::fprintf(stderr, "exchange_bench: x%g %s: %s\n", scale_, from.c_str(), why.c_str());
    return false;
  }

  bool Fail(const Stage& stage, const std::string& why) const {
    std::fprintf(stderr, "exchange_bench: x%g %s: %s\n", scale_, stage.label.c_str(), why.c_str());
    return false;
  }

  std::string root_;
  double scale_;
  std::vector<Stage> stages_ = Stages();
};

// A pair starts its second stage by hand-over rather than afresh.
int Starts(const std::vector<Stage>& stages, size_t index) {
  for (const Pair& p : kPairs) {
    if (p.pair == index) return stages[p.first].starts + stages[p.second].starts - 1;
  }
  return stages[index].starts;
}

int Main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string root = MakeTempDir("exchange-bench");
  if (root.empty()) return 1;
  const char* hashes_file = std::getenv("EXCHANGE_BENCH_HASHES");
  std::ofstream hashes;
  if (hashes_file != nullptr) hashes.open(hashes_file, std::ios::trunc);

  const std::vector<Stage> stages = Stages();
  std::map<std::string, std::map<double, double>> times;  // program -> scale -> median ms
  int status = 0;
  for (double scale : kScales) {
    char name[16];
    std::snprintf(name, sizeof name, "x%g", scale);
    Exchange exchange(root + "/" + name, scale);
    exchange.Build();
    std::vector<Sample> samples(kStageCount);
    bool ok = true;
    for (int i = 0; i <= repetitions && ok; ++i) {
      std::vector<StageCost> costs;
      ok = exchange.Run(costs, /*check_packages=*/i == 0);
      if (!ok || i == 0) continue;  // the first is a warm-up
      for (size_t s = 0; s < costs.size(); ++s) {
        samples[s].ms.push_back(costs[s].ms);
        samples[s].cat_ms.push_back(costs[s].cat_ms);
        samples[s].peak_mb = std::max(samples[s].peak_mb, costs[s].peak_mb);
      }
    }
    if (!ok) {
      status = 1;
      break;
    }
    if (hashes.is_open()) exchange.WriteHashes(hashes);
    // Measured now rather than first, with the machine as warm as for the runs.
    const double start_ms = StartMs(root);
    for (size_t s = 0; s < stages.size(); ++s) {
      const double ms = Median(samples[s].ms);
      const double cat_ms = Median(samples[s].cat_ms);
      const double floor_ms = cat_ms + Starts(stages, s) * start_ms;
      times[stages[s].label][scale] = ms;
      std::printf("exchange\t%s %s\t%.1f\tcat of its files\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\n", name,
                  stages[s].label.c_str(), ms, cat_ms, ms / cat_ms, floor_ms, ms / floor_ms,
                  samples[s].peak_mb);
    }
    std::printf("exchange\t%s one start of a static empty program\t%.3f\t\t\t\t\t\t\n", name, start_ms);
  }
  if (status == 0) {
    for (const Stage& stage : stages) {
      const auto& t = times[stage.label];
      std::printf("exchange\t%s growth x1 / x0.25 (x0.5 / x0.25)\t%.1f\tx0.25\t%.1f\t%.2f (%.2f)\t\t\t\n",
                  stage.label.c_str(), t.at(1), t.at(0.25), t.at(1) / t.at(0.25),
                  t.at(0.5) / t.at(0.25));
    }
  }
  if (std::getenv("EXCHANGE_BENCH_KEEP") != nullptr) {
    std::fprintf(stderr, "worlds kept in %s\n", root.c_str());
  } else {
    fs::remove_all(root);
  }
  return status;
}

}  // namespace
}  // namespace kavro::bench

int main(int argc, char** argv) { return kavro::bench::Main(argc, argv); }
