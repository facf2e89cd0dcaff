// The demo's world (world_builder.h) driven through whole exchanges with the
// built programs and the shipped outside commands, as the sites run them:
// each program in its site's game directory, the packages and replies
// carried between the transfer directories by moving the file.
#ifndef KAVRO_TESTS_EXCHANGE_WORLD_TESTUTIL_H_
#define KAVRO_TESTS_EXCHANGE_WORLD_TESTUTIL_H_

#include <map>
#include <string>
#include <vector>

namespace kavro::testing {

// One step of an exchange.
struct ExchangeAction {
  enum Kind {
    kPlay,          // the site's players between two exchanges
    kRun,           // a program at the site
    kCarryPackage,  // the node's package to the hub's transfer directory
    kCarryReply,    // the hub's reply for the node to the node's
  };
  Kind kind;
  std::string site;
  std::string program;  // kRun
  int round = 0;        // kPlay
  std::string Name() const;
};

// Round `round` of the exchange, in the demo's order: the hub's and the
// first node's players, that node's packing, the package carried and
// filed, the same for the second node, then one hub run per node with its
// reply carried and taken in.
std::vector<ExchangeAction> OneExchange(int round);

// How a program run ended.
struct ProgramEnd {
  bool killed = false;  // by the fault plan's kill
  int exit_code = -1;
  std::string screen;  // what it printed
};

class ExchangeWorld {
 public:
  // The world under `root` (an existing empty directory), built afresh.
  explicit ExchangeWorld(std::string root);
  // An existing world under `root`, as another world left it.
  static ExchangeWorld At(std::string root);

  const std::string& root() const { return root_; }
  std::string Dir(const std::string& site) const { return root_ + "/" + site; }

  // Runs a program at a site, in a process group of its own, with the
  // site's settings and `env` on top of them.
  ProgramEnd Run(const std::string& site, const std::string& program,
                 const std::map<std::string, std::string>& env = {}) const;
  // The same, with its whole process group killed (SIGKILL) after
  // `microseconds`, unless it ended before.
  ProgramEnd RunKilledAfter(const std::string& site, const std::string& program,
                            long microseconds) const;

  // Does one step; a program that ends with "unexpected Error" or a
  // nonzero code is an error, given back as text ("" when all went well).
  std::string Do(const ExchangeAction& action) const;
  std::string DoAll(const std::vector<ExchangeAction>& actions, size_t from = 0) const;

  // A copy of the whole world, file times and links kept.
  void CopyTo(const std::string& root) const;

  // What every site ends with: its game files and baselines, User.IO, its
  // messages, daily log and new players, what waits in its transfer and
  // staging directories and its journal (file name -> bytes; a directory's
  // listing under the directory's name).
  std::map<std::string, std::string> Outcome() const;

 private:
  struct Existing {};
  ExchangeWorld(std::string root, Existing) : root_(std::move(root)) {}
  std::map<std::string, std::string> SiteSettings(const std::string& site) const;
  std::string root_;
};

// The sites whose outcome differs, with what differs, for a test's message.
std::string DescribeDifferences(const std::map<std::string, std::string>& expected,
                                const std::map<std::string, std::string>& actual);

}  // namespace kavro::testing

#endif  // KAVRO_TESTS_EXCHANGE_WORLD_TESTUTIL_H_
