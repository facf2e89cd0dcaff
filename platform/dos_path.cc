#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace kavro {

namespace {

constexpr std::string_view kRootVariable = "KAVRO_ROOT";
constexpr std::string_view kDriveVariablePrefix = "KAVRO_DRIVE_";
constexpr std::string_view kDefaultRoot = "/";

// The 8.3 name: a name field of 8 and an extension field of 3, blank padded.
constexpr size_t kNameField = 8;
constexpr size_t kExtensionField = 3;
using ShortName = std::array<char, kNameField + kExtensionField>;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// A variable that is set but empty counts as unset.
std::string EnvOr(const std::string& name, std::string_view fallback) {
  const char* value = std::getenv(name.c_str());
  if (value != nullptr && *value != '\0') return value;
  return std::string(fallback);
}

std::string RootDirectory() { return EnvOr(std::string(kRootVariable), kDefaultRoot); }

// The letter is upper-cased first, so "d:" reads KAVRO_DRIVE_D.
std::string DriveDirectory(char letter) {
  return EnvOr(std::string(kDriveVariablePrefix) + Upper(letter), RootDirectory());
}

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An empty directory means the current one, so the name stays relative; adding "/" would move it
// to the host root.
std::string JoinHost(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// lstat does not follow links, so a dangling link still counts as an existing entry.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` whose name equals `component` but for letter case:
// the exact spelling when it exists, else the first such entry by name.
// Empty when there is none.
std::string FindEntry(const std::string& directory, const std::string& component) {
  const std::string exact = JoinHost(directory, component);
  if (Exists(exact)) return component;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    // readdir has no fixed order, so the smallest name is kept to give a stable answer: for "Id",
    // "ID" wins over "id" because upper case sorts first.
    if (SameIgnoringCase(name, component) && (found.empty() || name < found)) found = name;
  }
  closedir(dir);
  return found;
}

// Splits a single component into its 8.3 fields; false when it is no 8.3
// name (more than one dot, a field too long, an empty name field). A pattern
// field that is too long is cut to its width, as DOS did.
bool ToShortName(std::string_view component, bool is_pattern, ShortName& out) {
  out.fill(' ');
  // Without a dot the whole component is the name and the extension stays blank, so "FIX" and
  // "FIX." give the same fields.
  size_t dot = component.find('.');
  std::string_view name = component.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : component.substr(dot + 1);
  if (extension.find('.') != std::string_view::npos) return false;
  if (!is_pattern) {
    if (name.empty() || name.size() > kNameField || extension.size() > kExtensionField) return false;
  }
  auto fill = [&](std::string_view field, size_t start, size_t width) {
    for (size_t i = 0; i < width && i < field.size(); ++i) {
      if (field[i] == '*') {
        for (size_t j = i; j < width; ++j) out[start + j] = '?';
        return;
      }
      out[start + i] = Upper(field[i]);
    }
  };
  fill(name, 0, kNameField);
  fill(extension, kNameField, kExtensionField);
  return true;
}

}  // namespace

std::string HostPath(std::string_view dos_name) {
  if (dos_name.empty()) return "";
  std::string base;  // empty: the current directory
  std::string_view rest = dos_name;
  // After the prefix is removed, "C:NAME" and "C:\NAME" give the same path, since no current
  // directory is kept per drive.
  if (rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == ':') {
    base = DriveDirectory(rest[0]);
    rest.remove_prefix(2);
  } else if (IsSeparator(rest[0])) {
    base = RootDirectory();
  }
  const bool trailing_separator = !rest.empty() && IsSeparator(rest.back());

  std::string host = base;
  bool resolving = true;  // false once a component does not exist
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end == i) break;
    std::string component(rest.substr(i, end - i));
    i = end;
    // "." and ".." go into the path as given. After the first missing component the lookups stop,
    // because nothing can exist below it.
    if (resolving && component != "." && component != "..") {
      std::string entry = FindEntry(host, component);
      if (entry.empty()) {
        resolving = false;
      } else {
        component = entry;
      }
    }
    host = JoinHost(host, component);
  }
  if (host.empty()) host = ".";
  // The separator is kept so that a directory part can still be told from a file name. The check
  // avoids doubling it when the path is just "/".
  if (trailing_separator && host.back() != '/') host += '/';
  return host;
}

DosNameParts SplitDosName(std::string_view dos_name) {
  // The colon counts as a separator, so "C:NAME" splits into "C:" and "NAME".
  size_t cut = dos_name.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {"", std::string(dos_name)};
  return {std::string(dos_name.substr(0, cut + 1)), std::string(dos_name.substr(cut + 1))};
}

bool MatchDosPattern(std::string_view pattern, std::string_view name) {
  ShortName want;
  ShortName have;
  if (!ToShortName(pattern, true, want) || !ToShortName(name, false, have)) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    // "?" also matches the blank padding, so "A?" matches "A". A blank in the pattern matches only
    // a blank: "ZMUSER.?" fails on "ZMUSER.DAT" at the second extension character.
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

bool HasWildcards(std::string_view dos_name) {
  return SplitDosName(dos_name).name.find_first_of("*?") != std::string::npos;
}

std::vector<std::string> FindMatchingFiles(std::string_view dos_pattern) {
  std::vector<std::string> found;
  if (dos_pattern.empty()) return found;
  // Without wildcards the 8.3 rules are not applied, so a file with a longer name can still be
  // found by its full name.
  if (!HasWildcards(dos_pattern)) {
    std::string host = HostPath(dos_pattern);
    if (HostIsFile(host)) found.push_back(host);
    return found;
  }
  const DosNameParts parts = SplitDosName(dos_pattern);
  std::string directory = parts.directory.empty() ? "" : HostPath(parts.directory);
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return found;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!MatchDosPattern(parts.name, name)) continue;
    std::string host = JoinHost(directory, name);
    // Checked after the match, since a directory name can fit the pattern too.
    if (HostIsFile(host)) found.push_back(host);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

bool IsPlainComponent(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return false;
  // The length 4 is given so that the NUL is part of the set; a plain literal would end before it.
  // A NUL inside a name would cut it short once passed on as a C string.
  return component.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

bool HostIsDirectory(const std::string& host_path) {
  struct stat st;
  // stat follows links, so a link to a directory counts as one.
  return !host_path.empty() && stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostIsFile(const std::string& host_path) {
  struct stat st;
  return !host_path.empty() && stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t HostFileLength(const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace kavro
