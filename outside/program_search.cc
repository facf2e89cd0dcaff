/*
 * Resolves a command word to the host path of an executable file. A word with a directory or a
 * colon is tried in that one place; any other word goes through a chain of directories, and the
 * first hit ends the search. Each directory is tested with the full list of candidate names before
 * the next one is looked at.
 */
#include "outside/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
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

std::string FindIn(const std::string& host_dir, std::string_view name) {
  for (const std::string& candidate : Candidates(name)) {
    std::string entry = FindEntryCaseBlind(host_dir, candidate);
    if (entry.empty()) continue;
    std::string path = host_dir == "." ? "./" + entry : host_dir + "/" + entry;
    if (IsProgram(path)) return path;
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
  if (std::string found = FindIn(".", word); !found.empty()) return found;
  for (const std::string& dir : PathDirectories()) {
    if (std::string found = FindIn(dir, word); !found.empty()) return found;
  }
  // Last, the commands that ship beside the interpreter, so a site need not
  // put the programs' directory on PATH.
  return FindIn(OwnProgramDirectory(), word);
}

}  // namespace kavro
