// The message world: a node and the hub on the large world (large_world.h),
// with the node's players' letters, carried as a real exchange by
// exchange_bench.
//
// Ten sites: the hub B00 and the nodes N01 to N09; user u lives at site
// u % 10 (User.IO, the same at both). The node N01 holds `letters` letters in
// ZMSMF.DAT, each to a user picked at random, so about a tenth stay local;
// the hub holds a hundredth of that many letters of its own. Both daily
// logs hold lines before and after a sync marker, and the node has new
// players waiting in NEWUSER.IO. The hub's game files are the node's
// baselines: what the hub sent at the last exchange.
//
//   <dir>/XFER      the transfer directory ("\XFER\", the drive root at <dir>)
//   <dir>/KAVRO.TMP the staging directory
//   <dir>/MSG       the hub's per-site message files
#ifndef KAVRO_BENCH_MESSAGE_WORLD_H_
#define KAVRO_BENCH_MESSAGE_WORLD_H_

#include <string>

#include "bench/large_world.h"

namespace kavro::bench {

constexpr int kWholeLetterCount = 100000;
inline const std::string kHubSite = "B00";
inline const std::string kNodeSite = "N01";
inline const std::string kTransferDir = "\\XFER\\";

struct MessageWorld {
  WorldSize size;
  int letters = 0;
};

// The x1 world and letter counts times `scale`.
MessageWorld ScaledMessageWorld(double scale);

// Makes the node's and the hub's game directories (which must not exist).
void BuildNodeSite(const std::string& dir, const MessageWorld& world);
void BuildHubSite(const std::string& dir, const MessageWorld& world, const std::string& node_dir);

}  // namespace kavro::bench

#endif  // KAVRO_BENCH_MESSAGE_WORLD_H_
