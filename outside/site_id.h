// The site identifier that names a reply (KAVRRPLY.<site>) and a node's
// message file at the hub (MSG\ZMSMF.<site>). It is read from the file ID,
// which at the hub came inside a node's package, so it must be a plain DOS
// extension before it becomes part of a name.
#ifndef KAVRO_OUTSIDE_SITE_ID_H_
#define KAVRO_OUTSIDE_SITE_ID_H_

#include <optional>
#include <string>
#include <string_view>

namespace kavro {

constexpr std::string_view kIdFileName = "ID";
constexpr size_t kMaxSiteIdLength = 3;

// 1 to 3 characters, each a letter, a digit, "_", "-" or "$".
bool IsPlainSiteId(std::string_view site);

// The first line of ID in the current directory (up to CR, LF, Ctrl-Z or the
// end), blanks trimmed on both sides, when it is a plain site identifier;
// otherwise nullopt with `problem` set to a line for the screen.
std::optional<std::string> ReadSiteId(std::string& problem);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_SITE_ID_H_
