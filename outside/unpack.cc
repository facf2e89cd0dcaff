#include "outside/unpack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "lib/gamedata/run_journal.h"
#include "outside/checkpoint.h"
#include "outside/host_files.h"
#include "outside/node_cut.h"
#include "outside/node_intake.h"
#include "outside/site_journal.h"
#include "outside/member_names.h"
#include "outside/package_files.h"
#include "outside/id_file.h"
#include "outside/zip_archive.h"
#include "platform/dos_path.h"
#include "platform/env.h"

namespace kavro {

namespace {

void SayRefused(const ZipMember& member) { PrintConsoleLine("Refused " + member.name); }
void SaySkipped(const ZipMember& member) { PrintConsoleLine("Skipped " + member.name); }

// True when a member may be written at `host_path`: nothing stands there,
// or a regular file (a link is not followed: it may lead out of the target).
bool MayWriteMemberAt(const std::string& host_path) {
  struct stat st;
  return ::lstat(host_path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// Plans the members of `reader` that are on `list` and sit at the top level,
// each for the current directory under its existing or listed spelling.
template <size_t N>
ExtractionPlan PlanListedMembers(const ZipReader& reader,
                                 const std::array<std::string_view, N>& list) {
  ExtractionPlan plan;
  for (const ZipMember& member : reader.members()) {
    std::optional<std::string> plain = TopLevelMemberName(member.name);
    std::optional<std::string> listed = plain ? ListedName(list, *plain) : std::nullopt;
    if (!listed) {
      SaySkipped(member);
      continue;
    }
    std::string target = HostPath(*listed);
    if (!MayWriteMemberAt(target)) {
      SayRefused(member);
      continue;
    }
    plan.members.push_back({member, std::move(target)});
  }
  return plan;
}

struct FiledPackage {
  std::string host_path;
  timespec mtime{};
};

// Compares seconds, then nanoseconds, then the base name, so packages with equal times still have
// a definite order.
bool Older(const FiledPackage& a, const FiledPackage& b) {
  if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec < b.mtime.tv_sec;
  if (a.mtime.tv_nsec != b.mtime.tv_nsec) return a.mtime.tv_nsec < b.mtime.tv_nsec;
  return HostBaseName(a.host_path) < HostBaseName(b.host_path);
}

std::optional<FiledPackage> OldestFiledPackage() {
  std::optional<FiledPackage> oldest;
  for (const std::string& path : FindMatchingFiles(kFiledPackagePattern)) {
    std::optional<timespec> when = ModificationTime(path);
    // A file whose time cannot be read is passed over rather than ending the search.
    if (!when) continue;
    FiledPackage candidate{path, *when};
    if (!oldest || Older(candidate, *oldest)) oldest = candidate;
  }
  return oldest;
}

// The real directory `name` inside `host_dir` (case-blind), made when
// missing; "" when a file or a link stands there instead.
std::string EnterDirectory(const std::string& host_dir, const std::string& name) {
  std::string existing = FindEntryCaseBlind(host_dir, name);
  std::string path = host_dir + "/" + (existing.empty() ? name : existing);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? path : "";
  return env::MakeDirectory(path.c_str(), 0777) == 0 ? path : "";
}

// The host target of a member below `target_dir`, its directories made;
// "" when the member may not be written (a link, a directory or anything
// but a regular file stands in its place).
std::string PlaceMember(const std::string& target_dir, const std::vector<std::string>& path,
                        bool directory_member) {
  std::string dir = target_dir;
  size_t directories = directory_member ? path.size() : path.size() - 1;
  for (size_t i = 0; i < directories; ++i) {
    dir = EnterDirectory(dir, path[i]);
    if (dir.empty()) return "";
  }
  if (directory_member) return dir;
  std::string existing = FindEntryCaseBlind(dir, path.back());
  std::string file = dir + "/" + (existing.empty() ? path.back() : existing);
  return MayWriteMemberAt(file) ? file : "";
}

}  // namespace

namespace {

// What a reply brings for the node.
constexpr std::array<std::string_view, kReplyGameFiles.size() + 1> kReplyMembers = [] {
  std::array<std::string_view, kReplyGameFiles.size() + 1> all{};
  for (size_t i = 0; i < kReplyGameFiles.size(); ++i) all[i] = kReplyGameFiles[i];
  all.back() = kReplyMessagesMember;
  return all;
}();

void DeleteStaleNodeFiles() {
  for (std::string_view name : kNodePackageMembers) {
    // Every spelling of it: HostPath finds one at a time.
    for (;;) {
      std::string stale = HostPath(name);
      if (!HostIsFile(stale) || env::Unlink(stale.c_str()) != 0) break;
    }
  }
}

std::string FiledName(const std::string& package) {
  return std::string(kStagingDirName) + "\\" + HostBaseName(package);
}

// The package's listed members, each read whole under a temporary name
// beside its place in the current directory; false (named on the screen)
// when the package cannot be read whole.
bool ReadMembersAside(const std::string& package, const std::string& shown_name,
                      ExtractionPlan& plan, std::vector<std::string>& aside) {
  ZipReader reader;
  std::string error;
  if (!reader.Open(package, error)) {
    PrintConsoleLine("Cannot read " + shown_name + ": " + error + "; it stays filed");
    return false;
  }
  plan = PlanListedMembers(reader, kNodePackageMembers);
  if (!ExtractMembers(reader, plan, error, &aside)) {
    PrintConsoleLine("Cannot unpack " + shown_name + ": " + error + "; it stays filed");
    return false;
  }
  return true;
}

void PutInPlace(const ExtractionPlan& plan, const std::vector<std::string>& aside,
                const std::string& shown_name) {
  for (size_t i = 0; i < aside.size(); ++i) {
    env::Rename(aside[i].c_str(), plan.members[i].target.c_str());
  }
  PrintConsoleLine("Took in " + shown_name + ": " + std::to_string(plan.members.size()) +
                   " file(s)");
}

// The run that took the checkpoint's package in did not finish: every file
// it may have changed goes back, and the same package is taken in again.
int TakeInAgain() {
  const std::string package = CheckpointPackage();
  const std::string shown = package.empty() ? "no package" : FiledName(package);
  PrintConsoleLine("The last hub run did not finish: its files are put back as they were");
  if (!RestoreCheckpoint()) {
    PrintConsoleLine("Cannot put the files back from " + std::string(kCheckpointDir) +
                     ": nothing taken in");
    return 1;
  }
  if (package.empty()) {
    PrintConsoleLine("No filed package in " + std::string(kStagingDirName));
    return 0;
  }
  PrintConsoleLine("Taking " + shown + " in again");
  ExtractionPlan plan;
  std::vector<std::string> aside;
  if (!ReadMembersAside(package, shown, plan, aside)) return 1;
  PutInPlace(plan, aside, shown);
  return 0;
}

// The oldest filed package that was not applied before; one that was is
// removed, so that its changes are not applied twice.
std::optional<FiledPackage> OldestNewPackage() {
  for (;;) {
    std::optional<FiledPackage> package = OldestFiledPackage();
    if (!package || !AppliedBefore(FiledSite(package->host_path), package->host_path)) {
      return package;
    }
    PrintConsoleLine(FiledName(package->host_path) +
                     " holds a package that was applied before: removed");
    if (env::Unlink(package->host_path.c_str()) != 0) return std::nullopt;
  }
}

}  // namespace

int TakeInFiledPackage(std::string_view transfer_dir) {
  FinishLastChange(transfer_dir);
  ClearUnfinishedCheckpoint();
  DeleteStaleNodeFiles();
  if (CheckpointTaken()) return TakeInAgain();

  std::optional<FiledPackage> package = OldestNewPackage();
  ExtractionPlan plan;
  std::vector<std::string> aside;
  std::string shown;
  if (package) {
    shown = FiledName(package->host_path);
    if (!ReadMembersAside(package->host_path, shown, plan, aside)) package.reset();
  }
  // Before anything of the run changes, even when nothing is taken in: the
  // second stage files the hub's own messages in every run.
  if (!TakeCheckpoint(package ? package->host_path : "")) {
    for (const std::string& temp : aside) env::Unlink(temp.c_str());
    PrintConsoleLine("Cannot take a checkpoint in " + std::string(kJournalDir) +
                     ": nothing taken in");
    return 1;
  }
  if (!package) {
    if (!shown.empty()) return 1;  // it could not be read and stays filed
    PrintConsoleLine("No filed package in " + std::string(kStagingDirName));
    return 0;
  }
  PutInPlace(plan, aside, shown);
  return 0;
}

int TakeInHubReply(std::string_view transfer_dir) {
  FinishLastChange(transfer_dir);
  const bool cut_finished = FinishNodeCut();
  FinishInterruptedJoin();
  // ZMSMF.HUB is left empty on every path: a link in its place gives way,
  // rather than the file it names being emptied.
  const std::string hub_messages = HostPath(kReplyMessagesMember);
  if (!MayWriteMemberAt(hub_messages)) env::Unlink(hub_messages.c_str());
  // NODEUP3 joins ZMSMF.HUB in front of the message file and puts the join
  // in its place. The reply's letters are joined here, so ZMSMF.HUB is always
  // left empty, and zmsmf.old is always a copy of the message file: a join
  // that fails then still leaves the message file whole.
  auto no_reply = [&](const std::string& why) {
    PrepareNodeJoin();
    PrintConsoleLine(why);
    return 1;
  };
  if (!cut_finished) return no_reply("Cannot finish the last cut of ZMSMF.DAT: no reply taken in");
  std::string problem;
  std::optional<std::string> site = ReadSiteId(problem);
  if (!site) return no_reply(problem + ": no reply taken in");
  std::string reply_name = std::string(transfer_dir) + std::string(kReplyNamePrefix) + *site;
  std::string reply = HostPath(reply_name);
  if (!HostIsFile(reply)) return no_reply("No reply " + reply_name);
  ZipReader reader;
  std::string error;
  if (!reader.Open(reply, error)) return no_reply("Cannot read " + reply_name + ": " + error);

  ExtractionPlan plan = PlanListedMembers(reader, kReplyMembers);
  std::vector<std::string> aside;
  if (!ExtractMembers(reader, plan, error, &aside)) {
    return no_reply("Cannot unpack " + reply_name + ": " + error);
  }
  JournaledChange change;
  if (!PlanReplyIntake(plan, aside, change)) {
    for (const std::string& temp : aside) env::Unlink(temp.c_str());
    return no_reply("Cannot take " + reply_name + " in: the disk refused a write");
  }
  change.Delete(reply);
  if (!CommitThroughJournal(change)) {
    return no_reply("Cannot take " + reply_name + " in: the journal cannot be written");
  }
  PrintConsoleLine("Took in " + reply_name + ": " + std::to_string(plan.members.size()) + " file(s)");
  return 0;
}

int ExtractWholeArchive(std::string_view archive, std::string_view target_dir) {
  std::string target = HostPath(target_dir);
  // The target directory itself is not created, only directories below it.
  if (!HostIsDirectory(target)) {
    PrintConsoleLine("Target directory not found: " + std::string(target_dir));
    return 1;
  }
  ZipReader reader;
  std::string error;
  if (!reader.Open(HostPath(archive), error)) {
    PrintConsoleLine("Cannot read " + std::string(archive) + ": " + error);
    return 1;
  }
  ExtractionPlan plan;
  for (const ZipMember& member : reader.members()) {
    std::optional<std::vector<std::string>> path = SafeMemberPath(member.name);
    bool directory_member = IsDirectoryMember(member.name);
    // Placing a member already makes its directories, so they exist before any data is extracted
    // and remain if extraction fails. An unacceptable path and an unusable place both end as an
    // empty string.
    std::string place = path ? PlaceMember(target, *path, directory_member) : "";
    if (place.empty()) {
      SayRefused(member);
      continue;
    }
    // Directory members are finished once placed, so they are not in the plan or in the count
    // reported below.
    if (!directory_member) plan.members.push_back({member, place});
  }
  if (!ExtractMembers(reader, plan, error)) {
    PrintConsoleLine("Cannot unpack " + std::string(archive) + ": " + error);
    return 1;
  }
  PrintConsoleLine("Extracted " + std::to_string(plan.members.size()) + " file(s) into " +
            std::string(target_dir));
  return 0;
}

}  // namespace kavro
