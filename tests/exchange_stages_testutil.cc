#include "tests/exchange_stages_testutil.h"

namespace kavro::testing {

const std::vector<StageCase>& ExchangeStages() {
  static const std::vector<StageCase> stages = {
      {"NodePacking", "N01", "NODEUP1", 1},
      {"Filing", "B00", "SORTPKG", 1},
      {"HubRun", "B00", "HUBUP1", 1},
      {"SecondHubRun", "B00", "HUBUP1", 2},
      {"ReplyIntake", "N01", "NODEUP3", 1},
  };
  return stages;
}

UndisturbedExchange::UndisturbedExchange() {
  for (const StageCase& stage : ExchangeStages()) {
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

const UndisturbedExchange& Undisturbed() {
  static const UndisturbedExchange reference;
  return reference;
}

std::string CopyOfWorldBefore(const StageCase& stage, const TempDir& trial) {
  ExchangeWorld::At(Undisturbed().before.at(stage.name)).CopyTo(trial.path());
  return trial.path();
}

std::string FinishAndCompare(const StageCase& stage, const ExchangeWorld& world,
                             const std::string& what_happened) {
  const UndisturbedExchange& reference = Undisturbed();
  const std::string error = world.DoAll(reference.actions, reference.stage_at.at(stage.name));
  if (!error.empty()) return "after " + what_happened + ": " + error;
  const auto outcome = world.Outcome();
  if (outcome == reference.outcome) return "";
  return "after " + what_happened + " the exchange ended otherwise:\n" +
         DescribeDifferences(reference.outcome, outcome);
}

}  // namespace kavro::testing
