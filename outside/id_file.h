// The file ID: the site identifier that names a reply (KAVRRPLY.<site>) and
// a node's message file at the hub (MSG\ZMSMF.<site>). At the hub it came
// inside a node's package, so it is taken only when it is a plain site
// identifier (platform/site_id.h) before it becomes part of a name.
#ifndef KAVRO_OUTSIDE_ID_FILE_H_
#define KAVRO_OUTSIDE_ID_FILE_H_

#include <optional>
#include <string>
#include <string_view>

namespace kavro {

constexpr std::string_view kIdFileName = "ID";
// The first line of ID in the current directory (up to CR, LF, Ctrl-Z or the
// end), blanks trimmed on both sides, when it is a plain site identifier;
// otherwise nullopt with `problem` set to a line for the screen.
std::optional<std::string> ReadSiteId(std::string& problem);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_ID_FILE_H_
