// The node's second stage as every build of it runs it (NODEUP2 and its two
// older builds): the log step, EXTERN, the local-user list, the message
// split, the staging and the packer, under one step table and one set of
// failure rules. The builds differ only in what a NodePackBuild names.
//
//   step  what
//   150   open ZMOPENG.DAT (input) and the new-lines file (output)
//   151   skip the log up to and including its first "~A"
//   152   copy the rest of the log into the new-lines file
//   153   EXTERN, counts, settings, USER.OLD, the split, staging, packing
//   (the library's procedures report under 1010, 10, 11 and 21; the user
//   list under 11, 20 and 21)
#ifndef KAVRO_GAMEDATA_NODE_PACK_H_
#define KAVRO_GAMEDATA_NODE_PACK_H_

#include <span>
#include <string_view>

#include "lib/gamedata/log_extract.h"

namespace kavro {

struct NodePackBuild {
  std::string_view new_lines_file;  // where the log's new pieces go
  LogReader read_log;               // a whole line, or a text item
  std::span<const std::string_view> staging_commands;  // run after the split
  // Run once the staging commands have run, before the packer; none for the
  // builds that keep ZMSMF.DAT whole.
  void (*after_staging)() = nullptr;
};

// The whole run (installs the failure rules, clears the screen, ends it).
void NodePackMain(const NodePackBuild& build);

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_NODE_PACK_H_
