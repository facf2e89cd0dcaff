#include "outside/program_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <set>
#include <utility>
#include <cstdlib>
#include <vector>

#include "outside/host_files.h"
#include "platform/dos_path.h"
#include "platform/process.h"

namespace kavro {

namespace {

constexpr std::array<std::string_view, 3> kProgramExtensions = {".COM", ".EXE", ".BAT"};

// A dot anywhere means the name is taken as given. EDIT gives EDIT.COM, EDIT.EXE, EDIT.BAT and
// EDIT, in that order of preference.
std::vector<std::string> Candidates(std::string_view name) {
  if (name.find('.') != std::string_view::npos) return {std::string(name)};
  std::vector<std::string> names;
  for (std::string_view ext : kProgramExtensions) names.push_back(std::string(name) + std::string(ext));
  names.emplace_back(name);
  return names;
}

// Directories often carry the execute bit too, hence the test for a regular file. stat follows
// links, so a link to a program counts.
bool IsProgram(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(host_path.c_str(), X_OK) == 0;
}

std::string InDirectory(const std::string& host_dir, const std::string& entry) {
  return host_dir == "." ? "./" + entry : host_dir + "/" + entry;
}

// The first candidate that is a program in `host_dir`. Commands are mostly
// spelled as their files are, or in upper case, so those two spellings of
// every candidate are tried first without reading the directory; only when
// neither names a program are the entries read, once, for other spellings.
std::string FindIn(const std::string& host_dir, std::string_view name) {
  const std::vector<std::string> candidates = Candidates(name);
  for (const std::string& candidate : candidates) {
    if (std::string path = InDirectory(host_dir, candidate); IsProgram(path)) return path;
    const std::string upper = UpperAscii(candidate);
    if (upper == candidate) continue;
    if (std::string path = InDirectory(host_dir, upper); IsProgram(path)) return path;
  }
  std::vector<std::string> others(candidates.size());
  DIR* dir = ::opendir(host_dir.c_str());
  if (dir == nullptr) return "";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (others[i].empty() && EqualsCaseBlind(entry_name, candidates[i])) others[i] = entry_name;
    }
  }
  ::closedir(dir);
  for (const std::string& other : others) {
    if (other.empty()) continue;
    if (std::string path = InDirectory(host_dir, other); IsProgram(path)) return path;
  }
  return "";
}

// Host directories of PATH; an empty entry means the current directory.
std::vector<std::string> PathDirectories() {
  // ":/bin" gives "." and "/bin". An unset PATH gives no directories, but one set to nothing gives
  // ".".
  std::vector<std::string> dirs;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return dirs;
  std::string_view rest = path;
  for (;;) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    dirs.emplace_back(dir.empty() ? "." : dir);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return dirs;
}

}  // namespace

std::string FindProgram(std::string_view word) {
  if (word.empty()) return "";
  DosNameParts parts = SplitDosName(word);
  if (!parts.directory.empty() || word.find(':') != std::string_view::npos) {
    if (parts.name.empty()) return "";
    return FindIn(HostPath(parts.directory), parts.name);
  }
  // Last, the commands that ship beside the interpreter, so a site need not
  // put the programs' directory on PATH.
  std::vector<std::string> dirs = {"."};
  for (std::string& dir : PathDirectories()) dirs.push_back(std::move(dir));
  dirs.push_back(OwnProgramDirectory());
  // A directory met again under another name (/bin and /usr/bin are often
  // one) holds nothing new.
  std::set<std::pair<dev_t, ino_t>> searched;
  for (const std::string& dir : dirs) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !searched.insert({st.st_dev, st.st_ino}).second) continue;
    if (std::string found = FindIn(dir, word); !found.empty()) return found;
  }
  return "";
}

}  // namespace kavro
