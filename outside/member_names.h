// Names of archive members, which come from another site: the only names an
// extractor may create are relative paths that stay under the target
// directory.
#ifndef KAVRO_OUTSIDE_MEMBER_NAMES_H_
#define KAVRO_OUTSIDE_MEMBER_NAMES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// The path components of a member name when it is safe to create below a
// target directory; nullopt when it is not. "/" and "\" both separate.
// Refused: an empty name, an absolute name, any ":" (drive letters), a ".."
// component, control characters and the characters no DOS name may hold
// (* ? " < > |). "." components and doubled separators are dropped.
std::optional<std::vector<std::string>> SafeMemberPath(std::string_view member_name);

// True when the member stands for a directory (its name ends with a separator).
bool IsDirectoryMember(std::string_view member_name);

// The single component of a member that sits at the top level of the
// archive under a plain name; nullopt for any other member.
std::optional<std::string> TopLevelMemberName(std::string_view member_name);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_MEMBER_NAMES_H_
