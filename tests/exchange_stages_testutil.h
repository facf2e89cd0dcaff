// The stages of the demo's exchange that the fault tests disturb, and the
// undisturbed exchange they are compared with.
#ifndef KAVRO_TESTS_EXCHANGE_STAGES_TESTUTIL_H_
#define KAVRO_TESTS_EXCHANGE_STAGES_TESTUTIL_H_

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/exchange_world_testutil.h"
#include "tests/testutil.h"

namespace kavro::testing {

struct StageCase {
  const char* name;
  std::string site;
  std::string program;
  int occurrence;  // the how-manyth run of that program at that site in the exchange
};

// What a test's report shows of a stage.
inline void PrintTo(const StageCase& stage, std::ostream* out) { *out << stage.name; }

// Every kind of stage: a node's packing (NODEUP1 handing over to NODEUP2),
// the filing of its package, both hub runs (HUBUP1 handing over to HUBUP2)
// and the node's intake of its reply.
const std::vector<StageCase>& ExchangeStages();

// One exchange, run once undisturbed: its outcome, and a copy of the world
// as it stood right before each stage.
struct UndisturbedExchange {
  UndisturbedExchange();
  TempDir dir;
  std::vector<ExchangeAction> actions = OneExchange(1);
  std::map<std::string, std::string> outcome;
  std::map<std::string, size_t> stage_at;     // stage name -> action index
  std::map<std::string, std::string> before;  // stage name -> world root
  std::string error;
};
const UndisturbedExchange& Undisturbed();

// A trial's world: a copy of the world right before `stage`.
std::string CopyOfWorldBefore(const StageCase& stage, const TempDir& trial);

// The rest of the exchange from `stage` on (the stage run again first), and
// "" when it ends as the undisturbed exchange did.
std::string FinishAndCompare(const StageCase& stage, const ExchangeWorld& world,
                             const std::string& what_happened);

}  // namespace kavro::testing

#endif  // KAVRO_TESTS_EXCHANGE_STAGES_TESTUTIL_H_
