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
#include <string>
#include <thread>
#include <vector>

#include "tests/exchange_world.h"
#include "tests/testing.h"

namespace kavro::testing {
namespace {

enum class Fault { kKill, kFullDisk };

struct StageCase {
  const char* name;
  std::string site;
  std::string program;
  int occurrence;  // the how-manyth run of that program at that site in the exchange
};

const std::vector<StageCase>& Stages() {
  static const std::vector<StageCase> stages = {
      {"NodePacking", "N01", "NODEUP1", 1},
      {"Filing", "B00", "SORTPKG", 1},
      {"HubRun", "B00", "HUBUP1", 1},
      {"SecondHubRun", "B00", "HUBUP1", 2},
      {"ReplyIntake", "N01", "NODEUP3", 1},
  };
  return stages;
}

// The undisturbed exchange, once: its outcome, and the world as it stood
// right before each stage.
struct Undisturbed {
  TempDir dir;
  std::vector<ExchangeAction> actions = OneExchange(1);
  std::map<std::string, std::string> outcome;
  std::map<std::string, size_t> stage_at;       // stage name -> action index
  std::map<std::string, std::string> before;    // stage name -> world root
  std::string error;

  Undisturbed() {
    for (const StageCase& stage : Stages()) {
      int seen = 0;
      for (size_t i = 0; i < actions.size(); ++i) {
        const ExchangeAction& a = actions[i];
        if (a.kind == ExchangeAction::kRun && a.site == stage.site && a.program == stage.program &&
            ++seen == stage.occurrence) {
          stage_at[stage.name] = i;
        }
      }
    }
    MakeDirectory(dir / "world");
    ExchangeWorld world(dir / "world");
    for (size_t i = 0; i < actions.size() && error.empty(); ++i) {
      for (const auto& [name, at] : stage_at) {
        if (at != i) continue;
        before[name] = dir / ("before-" + name);
        MakeDirectory(before[name]);
        world.CopyTo(before[name]);
      }
      error = world.Do(actions[i]);
    }
    outcome = world.Outcome();
  }
};

Undisturbed& Reference() {
  static Undisturbed reference;
  return reference;
}

std::string FaultPlan(Fault fault, int64_t at) {
  return std::string(fault == Fault::kKill ? "kill:" : "full:") + std::to_string(at);
}

// How many changes the stage makes, undisturbed.
int64_t ChangesOf(const StageCase& stage) {
  TempDir trial;
  ExchangeWorld::At(Reference().before.at(stage.name)).CopyTo(trial.path());
  const std::string counter = trial / "changes";
  ExchangeWorld::At(trial.path())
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
  const Undisturbed& reference = Reference();
  TempDir trial;
  ExchangeWorld::At(reference.before.at(stage.name)).CopyTo(trial.path());
  const ExchangeWorld world = ExchangeWorld::At(trial.path());
  const ProgramEnd faulted =
      world.Run(stage.site, stage.program,
                {{"KAVRO_FAULT", FaultPlan(fault, at)}, {"KAVRO_FAULT_COUNTER", trial / "changes"}});
  if (fault == Fault::kKill && !faulted.killed) return "the run was not killed";
  const size_t index = reference.stage_at.at(stage.name);
  std::string error = world.DoAll(reference.actions, index);
  if (!error.empty()) return "after " + FaultPlan(fault, at) + ": " + error;
  const auto outcome = world.Outcome();
  if (outcome != reference.outcome) {
    return "after " + FaultPlan(fault, at) + " the exchange ended otherwise:\n" +
           DescribeDifferences(reference.outcome, outcome);
  }
  return "";
}

// The failures by what went wrong (the text after the fault's name), each
// with the fault points that gave it.
std::string Grouped(const std::map<int64_t, std::string>& failures) {
  std::map<std::string, std::string> points;
  for (const auto& [at, failure] : failures) {
    const size_t colon = failure.find(": ");
    const size_t plan_end = failure.find(' ', failure.find("after ") + 6);
    std::string what = failure.rfind("after ", 0) == 0 && plan_end != std::string::npos
                           ? failure.substr(plan_end)
                           : failure;
    (void)colon;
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
  ASSERT_EQ(Reference().error, "");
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
                         ::testing::Combine(::testing::ValuesIn(Stages()),
                                            ::testing::Values(Fault::kKill, Fault::kFullDisk)),
                         CaseName);

}  // namespace
}  // namespace kavro::testing
