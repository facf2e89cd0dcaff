#include "outside/unpack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "outside/host_files.h"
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
    plan.members.push_back({member, HostPath(*listed)});
  }
  return plan;
}

bool PlanHasTarget(const ExtractionPlan& plan, std::string_view listed_name) {
  std::string host = HostPath(listed_name);
  return std::any_of(plan.members.begin(), plan.members.end(),
                     [&](const PlannedMember& p) { return p.target == host; });
}

struct FiledPackage {
  std::string host_path;
  timespec mtime{};
};

bool Older(const FiledPackage& a, const FiledPackage& b) {
  if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec < b.mtime.tv_sec;
  if (a.mtime.tv_nsec != b.mtime.tv_nsec) return a.mtime.tv_nsec < b.mtime.tv_nsec;
  return HostBaseName(a.host_path) < HostBaseName(b.host_path);
}

std::optional<FiledPackage> OldestFiledPackage() {
  std::optional<FiledPackage> oldest;
  for (const std::string& path : FindMatchingFiles(kFiledPackagePattern)) {
    std::optional<timespec> when = ModificationTime(path);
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
  struct stat st;
  if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "";
  return file;
}

}  // namespace

int TakeInFiledPackage() {
  for (std::string_view name : kNodePackageMembers) {
    // Every spelling of it: HostPath finds one at a time.
    for (;;) {
      std::string stale = HostPath(name);
      if (!HostIsFile(stale) || env::Unlink(stale.c_str()) != 0) break;
    }
  }
  std::optional<FiledPackage> package = OldestFiledPackage();
  if (!package) {
    PrintConsoleLine("No filed package in " + std::string(kStagingDirName));
    return 0;
  }
  std::string package_name = std::string(kStagingDirName) + "\\" + HostBaseName(package->host_path);
  ZipReader reader;
  std::string error;
  if (!reader.Open(package->host_path, error)) {
    PrintConsoleLine("Cannot read " + package_name + ": " + error + "; it stays filed");
    return 1;
  }
  ExtractionPlan plan = PlanListedMembers(reader, kNodePackageMembers);
  if (!ExtractMembers(reader, plan, error)) {
    PrintConsoleLine("Cannot unpack " + package_name + ": " + error + "; it stays filed");
    return 1;
  }
  env::Unlink(package->host_path.c_str());
  PrintConsoleLine("Took in " + package_name + ": " + std::to_string(plan.members.size()) + " file(s)");
  return 0;
}

int TakeInHubReply(std::string_view transfer_dir) {
  // NODEUP3 joins ZMSMF.HUB in front of the message file: a stale one would
  // bring its messages twice, so every path leaves the reply's or an empty one.
  std::string hub_messages = HostPath(kReplyMessagesMember);
  auto no_reply = [&](const std::string& why) {
    WriteEmptyHostFile(hub_messages);
    PrintConsoleLine(why);
    return 1;
  };
  std::string problem;
  std::optional<std::string> site = ReadSiteId(problem);
  if (!site) return no_reply(problem + ": no reply taken in");
  std::string reply_name = std::string(transfer_dir) + std::string(kReplyNamePrefix) + *site;
  std::string reply = HostPath(reply_name);
  if (!HostIsFile(reply)) return no_reply("No reply " + reply_name);
  ZipReader reader;
  std::string error;
  if (!reader.Open(reply, error)) return no_reply("Cannot read " + reply_name + ": " + error);

  constexpr std::array<std::string_view, kReplyGameFiles.size() + 1> kReplyMembers = [] {
    std::array<std::string_view, kReplyGameFiles.size() + 1> all{};
    for (size_t i = 0; i < kReplyGameFiles.size(); ++i) all[i] = kReplyGameFiles[i];
    all.back() = kReplyMessagesMember;
    return all;
  }();
  ExtractionPlan plan = PlanListedMembers(reader, kReplyMembers);
  if (!ExtractMembers(reader, plan, error)) {
    return no_reply("Cannot unpack " + reply_name + ": " + error);
  }
  if (!PlanHasTarget(plan, kReplyMessagesMember)) WriteEmptyHostFile(hub_messages);
  env::Unlink(reply.c_str());
  PrintConsoleLine("Took in " + reply_name + ": " + std::to_string(plan.members.size()) + " file(s)");
  return 0;
}

int ExtractWholeArchive(std::string_view archive, std::string_view target_dir) {
  std::string target = HostPath(target_dir);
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
    std::string place = path ? PlaceMember(target, *path, directory_member) : "";
    if (place.empty()) {
      SayRefused(member);
      continue;
    }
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
