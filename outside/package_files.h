// What travels in the packages between a node and the hub (see README.md).
//
//   node package  TD\KAVRDATA.DAT, filed at the hub as KAVRO.TMP\KAVRDATA.<site>
//                 every regular file of the node's KAVRO.TMP: the change files,
//                 Rlength.DAT and ID (staged by COMPRESS NO), NEWUSER.IO,
//                 ZMSMF.OUT and ZMOPENG.OUT (staged by NODEUP2)
//   hub reply     TD\KAVRRPLY.<site>
//                 the hub's six main game files, User.IO, ZMOPENG.DAT, and
//                 MSG\ZMSMF.<site> stored as ZMSMF.HUB
#ifndef KAVRO_OUTSIDE_PACKAGE_FILES_H_
#define KAVRO_OUTSIDE_PACKAGE_FILES_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "lib/gamedata/exchange_files.h"
#include "lib/gamedata/site_files.h"
#include "outside/host_files.h"

namespace kavro {

constexpr std::string_view kNodePackageName = "KAVRDATA.DAT";
constexpr std::string_view kFiledPackagePattern = "KAVRO.TMP\\KAVRDATA.*";
constexpr std::string_view kReplyNamePrefix = "KAVRRPLY.";
constexpr std::string_view kReplyMessagesMember = "ZMSMF.HUB";

// Copied from the node's game directory into KAVRO.TMP by COMPRESS NO.
constexpr std::array<std::string_view, 8> kNodeStagedFiles = {
    "ZMUSER.WHT", "ZMSHIP.WHT", "ZMSECT.WHT", "ZMPORT.WHT",
    "ZMPLAN.WHT", "ZMCORP.WHT", "Rlength.DAT", "ID"};

// The members UNCOMP takes from a node's package into the hub's game
// directory; it deletes these first, so a run with nothing filed applies
// nothing twice.
constexpr std::array<std::string_view, 11> kNodePackageMembers = {
    "ZMUSER.WHT", "ZMSHIP.WHT", "ZMSECT.WHT", "ZMPORT.WHT", "ZMPLAN.WHT", "ZMCORP.WHT",
    "Rlength.DAT", "NEWUSER.IO", "ZMOPENG.OUT", "ZMSMF.OUT", "ID"};

// The hub's files that its reply carries, under the same names.
constexpr std::array<std::string_view, 8> kReplyGameFiles = {
    "ZMUSER.DAT", "ZMSHIP.DAT", "ZMSECT.DAT", "ZMPORT.DAT",
    "ZMPLAN.DAT", "ZMCORP.DAT", "User.IO",    "ZMOPENG.DAT"};

// The listed spelling of `name` when it is on `list` (case-blind).
template <size_t N>
std::optional<std::string> ListedName(const std::array<std::string_view, N>& list,
                                      std::string_view name) {
  for (std::string_view listed : list) {
    if (EqualsCaseBlind(listed, name)) return std::string(listed);
  }
  return std::nullopt;
}

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_PACKAGE_FILES_H_
