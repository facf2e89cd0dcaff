// DOS file names on a Linux disk.
//
// The programs name files as DOS did: "\" or "/" between components, any
// letter case, an optional drive letter. HostPath() turns such a name into a
// host path:
//   - "\KAVRO.TMP\ID" (from the root of the current drive) maps under the
//     directory named by KAVRO_ROOT (default "/");
//   - "C:\XFER\X" maps under KAVRO_DRIVE_C (any letter; default KAVRO_ROOT);
//   - anything else is relative to the current directory.
// Each component is matched case-blind against what is on disk; a component
// that does not exist keeps the spelling it was given, so a new file gets the
// spelling it was opened with.
#ifndef KAVRO_PLATFORM_DOS_PATH_H_
#define KAVRO_PLATFORM_DOS_PATH_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// Host path for a DOS file name (see above). Never fails; an empty name gives "".
std::string HostPath(std::string_view dos_name);

// Splits a DOS name at its last separator: {"DIR\SUB\", "NAME.EXT"}.
struct DosNameParts {
  std::string directory;  // with its trailing separator, or empty
  std::string name;
};
DosNameParts SplitDosName(std::string_view dos_name);

// True when `name` (a single component, no directory) matches the DOS 8.3
// wildcard `pattern`: name and extension compared as blank-padded upper-case
// fields, "*" fills the rest of its field, "?" matches one character.
bool MatchDosPattern(std::string_view pattern, std::string_view name);

// True when a pattern component holds "*" or "?".
bool HasWildcards(std::string_view dos_name);

// Host paths of the regular files (never directories) that a DOS name or
// pattern names, sorted by host name. The directory part is resolved with
// HostPath(); only the last component may hold wildcards.
std::vector<std::string> FindMatchingFiles(std::string_view dos_pattern);

// True when `component` is safe to use as one plain component of a name built
// from outside input: not empty, no separator, no drive colon, not "." or "..".
bool IsPlainComponent(std::string_view component);

// Host helpers used by the file layer and the commands.
bool HostIsDirectory(const std::string& host_path);
bool HostIsFile(const std::string& host_path);
// The length of a regular file, -1 when there is none.
int64_t HostFileLength(const std::string& host_path);

}  // namespace kavro

#endif  // KAVRO_PLATFORM_DOS_PATH_H_
