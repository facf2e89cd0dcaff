// A look at a site's KAVRO.NFO before the programs run on it: the file is
// read through the programs' own file layer and item reader, and what would
// make them stop or go wrong is told in words a sysop can act on.
//
// KAVRO.NFO: 31 text items, one a line (or several on a line, separated by
// commas), lines ending in CR LF. Item 1 is the site identifier, item 2
// "YES" on a node's first day, item 10 the transfer directory (a DOS prefix
// ending in a backslash, or empty for the game directory).
#ifndef KAVRO_SETUP_NFO_CHECK_H_
#define KAVRO_SETUP_NFO_CHECK_H_

#include <string>
#include <vector>

namespace kavro::setup {

struct NfoCheck {
  bool found = false;
  std::vector<std::string> items;     // as the programs read them, at most 31
  std::vector<std::string> problems;  // one sentence or two each
  std::vector<std::string> notes;     // what is right, for the record
  // The transfer directory's place on this disk when it does not exist
  // (empty otherwise), for the caller to offer to make it.
  std::string missing_transfer_dir;
};

// Checks KAVRO.NFO in the current directory. DOS names are mapped as the
// programs map them (KAVRO_ROOT, KAVRO_DRIVE_<letter>). Installs failure
// rules of its own: this is a tool's whole run, not a stage program's.
NfoCheck CheckNfo();

// An item as it reads on a terminal: in double quotes, with line ends, tabs
// and other control bytes named.
std::string ShownItem(const std::string& item);

}  // namespace kavro::setup

#endif  // KAVRO_SETUP_NFO_CHECK_H_
