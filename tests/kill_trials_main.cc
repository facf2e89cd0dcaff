// kavro-kill-trials: every stage of a whole exchange on the demo's world,
// killed (kill -9 of its whole process group) at a random moment of its run,
// then run again and the exchange finished, as a sysop would after a power
// cut; each outcome compared with the undisturbed exchange. The outside
// check beside the test suite's fault points at every change.
//
//   kavro-kill-trials [trials per stage, default 200] [seed] [stage name]
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/exchange_stages_testutil.h"

namespace kavro::testing {
namespace {

constexpr int kDefaultTrials = 200;
constexpr int kTimingRuns = 5;

// The longest of a few undisturbed runs of the stage, in microseconds.
long StageDuration(const StageCase& stage) {
  long longest = 0;
  for (int i = 0; i < kTimingRuns; ++i) {
    TempDir trial;
    const ExchangeWorld world = ExchangeWorld::At(CopyOfWorldBefore(stage, trial));
    const auto start = std::chrono::steady_clock::now();
    world.Run(stage.site, stage.program);
    const auto took = std::chrono::steady_clock::now() - start;
    longest = std::max<long>(longest, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
  }
  return longest;
}

struct StageResult {
  int killed = 0;
  int finished_first = 0;
  std::vector<std::string> failures;
};

StageResult Trials(const StageCase& stage, int trials, unsigned seed) {
  const long duration = StageDuration(stage);
  StageResult result;
  std::mutex lock;
  std::atomic<int> next{0};
  auto work = [&](unsigned worker) {
    std::mt19937 random(seed * 7919 + worker);
    std::uniform_int_distribution<long> moment(0, duration + duration / 10);
    for (int i = next++; i < trials; i = next++) {
      TempDir trial;
      const ExchangeWorld world = ExchangeWorld::At(CopyOfWorldBefore(stage, trial));
      const long at = moment(random);
      const ProgramEnd end = world.RunKilledAfter(stage.site, stage.program, at);
      const std::string failure =
          FinishAndCompare(stage, world, "a kill after " + std::to_string(at) + " us");
      std::lock_guard<std::mutex> guard(lock);
      (end.killed ? result.killed : result.finished_first)++;
      if (!failure.empty()) result.failures.push_back(failure);
    }
  };
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency() / 2);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work, w);
  for (std::thread& t : threads) t.join();
  std::printf("%-14s %6ld us  %5d trials  %5d killed  %5d ended first  %5zu differ\n", stage.name,
              duration, trials, result.killed, result.finished_first, result.failures.size());
  std::fflush(stdout);
  return result;
}

}  // namespace
}  // namespace kavro::testing

int main(int argc, char** argv) {
  using namespace kavro::testing;
  const int trials = argc > 1 ? std::atoi(argv[1]) : kDefaultTrials;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::random_device{}();
  if (!Undisturbed().error.empty()) {
    std::cerr << "the undisturbed exchange failed: " << Undisturbed().error << "\n";
    return 2;
  }
  std::printf("seed %u\n", seed);
  int failed = 0;
  const std::string only = argc > 3 ? argv[3] : "";
  for (const StageCase& stage : ExchangeStages()) {
    if (!only.empty() && only != stage.name) continue;
    const StageResult result = Trials(stage, trials, seed);
    failed += static_cast<int>(result.failures.size());
    for (size_t i = 0; i < result.failures.size() && i < 3; ++i) std::cout << result.failures[i] << "\n";
  }
  return failed == 0 ? 0 : 1;
}
