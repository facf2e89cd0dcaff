#include "outside/journal.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string_view>
#include <vector>

#include "outside/host_files.h"
#include "platform/dos_path.h"
#include "platform/env.h"

namespace kavro {

namespace {

constexpr char kRenameStep = 'R';
constexpr char kLinkStep = 'L';
constexpr char kDeleteStep = 'D';
constexpr char kTreeStep = 'T';
constexpr char kPathSeparator = '\t';
constexpr char kStepEnd = '\n';

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool Writable(const std::string& path) {
  return !path.empty() && path.find_first_of("\t\r\n") == std::string::npos;
}

using Step = JournaledChange::Step;

std::vector<Step> ParseSteps(std::string_view text) {
  std::vector<Step> steps;
  while (!text.empty()) {
    const size_t end = text.find(kStepEnd);
    if (end == std::string_view::npos) break;  // a line cut short was never written whole
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.size() < 3 || line[1] != ' ') continue;
    Step step;
    step.kind = line[0];
    line.remove_prefix(2);
    const size_t tab = line.find(kPathSeparator);
    step.first = std::string(line.substr(0, tab));
    if (tab != std::string_view::npos) step.second = std::string(line.substr(tab + 1));
    steps.push_back(std::move(step));
  }
  return steps;
}

// One step, done so that doing it again changes nothing more.
bool CarryOut(const Step& step) {
  switch (step.kind) {
    case kRenameStep:
      if (!Exists(step.first)) return true;
      return env::Rename(step.first.c_str(), step.second.c_str()) == 0;
    case kLinkStep:
      if (!Exists(step.first)) return true;
      if (env::Unlink(step.second.c_str()) != 0 && errno != ENOENT) return false;
      return env::Link(step.first.c_str(), step.second.c_str()) == 0;
    case kDeleteStep:
      return env::Unlink(step.first.c_str()) == 0 || errno == ENOENT;
    case kTreeStep:
      return RemoveHostTree(step.first);
    default:
      return true;
  }
}

bool CarryOutAll(const std::vector<Step>& steps, const std::string& journal_path) {
  std::set<std::string> directories;
  for (const Step& step : steps) {
    if (!CarryOut(step)) return false;  // the journal stays for the next run
    if (step.kind == kRenameStep || step.kind == kLinkStep) {
      directories.insert(HostDirectoryOf(step.second));
    }
  }
  // The steps reach the disk before the journal that would redo them goes.
  for (const std::string& dir : directories) env::SyncDirectory(dir);
  return env::Unlink(journal_path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

void JournaledChange::Rename(const std::string& from, const std::string& to) {
  steps_.push_back({kRenameStep, from, to});
}

void JournaledChange::Link(const std::string& from, const std::string& to) {
  steps_.push_back({kLinkStep, from, to});
}

void JournaledChange::Delete(const std::string& path) { steps_.push_back({kDeleteStep, path, ""}); }

void JournaledChange::RemoveTree(const std::string& path) {
  steps_.push_back({kTreeStep, path, ""});
}

bool JournaledChange::Commit(const std::string& journal_path) const {
  std::string text;
  for (const Step& step : steps_) {
    const bool two_paths = step.kind == kRenameStep || step.kind == kLinkStep;
    if (!Writable(step.first) || (two_paths && !Writable(step.second))) return false;
    text += std::string(1, step.kind) + ' ' + step.first;
    if (two_paths) text += kPathSeparator + step.second;
    text += kStepEnd;
  }
  // The new files the steps put in place are on the disk before the journal,
  // and the journal before its first step.
  std::vector<std::string> new_files;
  for (const Step& step : steps_) {
    if (step.kind == kRenameStep && HostFileLength(step.first) > 0) new_files.push_back(step.first);
  }
  if (env::SyncFilesData(new_files) != 0) return false;
  ReplacingFile journal(journal_path);
  journal.SetDurable();
  if (!journal.Write(text) || !journal.Commit()) return false;
  // From here on the change stands: a step that fails now is done again by
  // the next replay.
  if (env::SyncDirectory(HostDirectoryOf(journal_path)) == 0) CarryOutAll(steps_, journal_path);
  return true;
}

bool ReplayJournal(const std::string& journal_path) {
  std::string text;
  if (!Exists(journal_path) || !ReadHostFile(journal_path, text)) return false;
  CarryOutAll(ParseSteps(text), journal_path);
  return true;
}

bool RemoveHostTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return env::Unlink(path.c_str()) == 0;
  if (DIR* dir = ::opendir(path.c_str())) {
    std::vector<std::string> entries;
    while (dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") entries.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : entries) {
      if (!RemoveHostTree(path + "/" + name)) return false;
    }
  }
  return env::RemoveDirectory(path.c_str()) == 0;
}

}  // namespace kavro
