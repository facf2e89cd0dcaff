// Every stage of a whole exchange on the demo's world, killed (as kill -9
// of its process group would) or out of disk space at each of the changes
// it makes, then run again (with room again), ends the exchange with the
// letters, new players, game records and logs of an undisturbed exchange.
// The faults come from the file layer's own plan (platform/env.h).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/exchange_stages_testutil.h"
#include "tests/testutil.h"

namespace kavro::testing {
namespace {

enum class Fault { kKill, kFullDisk };
void PrintTo(Fault fault, std::ostream* out) { *out << (fault == Fault::kKill ? "kill" : "full disk"); }

std::string FaultPlan(Fault fault, int64_t at) {
  return std::string(fault == Fault::kKill ? "kill:" : "full:") + std::to_string(at);
}

// How many changes the stage makes, undisturbed.
int64_t ChangesOf(const StageCase& stage) {
  TempDir trial;
  const std::string counter = trial / "changes";
  ExchangeWorld::At(CopyOfWorldBefore(stage, trial))
      .Run(stage.site, stage.program,
           {{"KAVRO_FAULT", "full:1000000000"}, {"KAVRO_FAULT_COUNTER", counter}});
  const std::string bytes = ReadFileBytes(counter);
  int64_t count = 0;
  if (bytes.size() == sizeof count) std::memcpy(&count, bytes.data(), sizeof count);
  return count;
}

// One trial: the stage with the fault at change `at`, run again, the rest
// of the exchange. "" when it ended as the undisturbed exchange did.
std::string Trial(const StageCase& stage, Fault fault, int64_t at) {
  TempDir trial;
  const ExchangeWorld world = ExchangeWorld::At(CopyOfWorldBefore(stage, trial));
  const ProgramEnd faulted =
      world.Run(stage.site, stage.program,
                {{"KAVRO_FAULT", FaultPlan(fault, at)}, {"KAVRO_FAULT_COUNTER", trial / "changes"}});
  if (fault == Fault::kKill && !faulted.killed) return "the run was not killed";
  return FinishAndCompare(stage, world, FaultPlan(fault, at));
}

// The failures by what went wrong (the text after the fault's name), each
// with the fault points that gave it.
std::string Grouped(const std::map<int64_t, std::string>& failures) {
  std::map<std::string, std::string> points;
  for (const auto& [at, failure] : failures) {
    const size_t plan_end = failure.find(' ', failure.find("after ") + 6);
    std::string what = failure.rfind("after ", 0) == 0 && plan_end != std::string::npos
                           ? failure.substr(plan_end)
                           : failure;
    points[what] += " " + std::to_string(at);
  }
  std::string text;
  for (const auto& [what, at] : points) text += "at" + at + ":" + what + "\n";
  return text;
}

class ExchangeFaultTest : public ::testing::TestWithParam<std::tuple<StageCase, Fault>> {};

TEST_P(ExchangeFaultTest, EndsAsAnUndisturbedExchangeWhenRunAgain) {
  const auto& [stage, fault] = GetParam();
  for (const char* program : {"NODEUP1", "HUBUP1", "COMMAND.COM", "COMPRESS"}) {
    if (!FileExists(BinDir() + "/" + program)) GTEST_SKIP() << program << " not built";
  }
  ASSERT_EQ(Undisturbed().error, "");
  const int64_t changes = ChangesOf(stage);
  ASSERT_GT(changes, 0);

  std::atomic<int64_t> next{1};
  std::mutex lock;
  std::map<int64_t, std::string> failures;
  auto work = [&] {
    for (int64_t at = next++; at <= changes; at = next++) {
      std::string failure = Trial(stage, fault, at);
      if (failure.empty()) continue;
      std::lock_guard<std::mutex> guard(lock);
      failures[at] = failure;
    }
  };
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency() / 4);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();

  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << changes << " fault points:\n"
                                << Grouped(failures);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<StageCase, Fault>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == Fault::kKill ? "Killed" : "OutOfSpace");
}

INSTANTIATE_TEST_SUITE_P(EveryStage, ExchangeFaultTest,
                         ::testing::Combine(::testing::ValuesIn(ExchangeStages()),
                                            ::testing::Values(Fault::kKill, Fault::kFullDisk)),
                         CaseName);

}  // namespace
}  // namespace kavro::testing
