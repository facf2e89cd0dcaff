#include "outside/compress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "outside/host_files.h"
#include "outside/package_files.h"
#include "outside/id_file.h"
#include "outside/zip_archive.h"
#include "platform/dos_path.h"
#include "platform/env.h"

namespace kavro {

namespace {

std::string StagingPath(std::string_view name) {
  return HostPath(std::string(kStagingDirName) + "\\" + std::string(name));
}

bool CopyHostFile(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!ReadHostFile(from, bytes)) return false;
  ReplacingFile out(to);
  if (auto when = ModificationTime(from)) out.SetModificationTime(*when);
  return out.Write(bytes) && out.Commit();
}

// The transfer directory must exist: an archive is never written elsewhere.
bool TransferDirExists(const std::string& archive_host_path, std::string_view transfer_dir) {
  if (HostIsDirectory(HostDirectoryOf(archive_host_path))) return true;
  PrintConsoleLine("Transfer directory not found: " + std::string(transfer_dir));
  return false;
}

// Plain DOS-like names only: our own temporary files and odd host names stay out.
bool IsPackableName(const std::string& name) {
  return IsPlainComponent(name) && name.front() != '.';
}

// A reply still waiting in the transfer directory holds messages the node
// has not had yet; they are read out so the new reply carries them too.
// Empty when there is no such reply (or it cannot be read).
std::string MessagesOfWaitingReply(const std::string& reply) {
  if (!HostIsFile(reply)) return "";
  ZipReader reader;
  std::string error;
  if (!reader.Open(reply, error)) return "";
  for (const ZipMember& member : reader.members()) {
    if (!EqualsCaseBlind(member.name, kReplyMessagesMember)) continue;
    const std::string scratch = reply + ".msg";
    ExtractionPlan plan;
    plan.members.push_back({member, scratch});
    std::string bytes;
    if (ExtractMembers(reader, plan, error)) ReadHostFile(scratch, bytes);
    env::Unlink(scratch.c_str());
    return bytes;
  }
  return "";
}

}  // namespace

// "Copy ID \KAVRO.TMP" runs before this and, on a node whose staging
// directory does not exist yet, leaves a file of that name holding a copy of
// ID. Such a file gives way to the directory; any other file stays.
void ClearCopyOfIdInPlaceOfStaging(const std::string& staging) {
  std::string copy, id;
  if (!HostIsFile(staging) || !ReadHostFile(staging, copy)) return;
  if (ReadHostFile(HostPath(kIdFileName), id) && copy == id) env::Unlink(staging.c_str());
}

int StageNodeFiles() {
  std::string staging = HostPath(kStagingDirName);
  ClearCopyOfIdInPlaceOfStaging(staging);
  if (!HostIsDirectory(staging) && env::MakeDirectory(staging.c_str(), 0777) != 0) {
    PrintConsoleLine("Unable to create directory " + std::string(kStagingDirName));
    return 1;
  }
  int staged = 0;
  for (std::string_view name : kNodeStagedFiles) {
    std::string source = HostPath(name);
    if (!HostIsFile(source)) continue;
    if (!CopyHostFile(source, StagingPath(name))) {
      PrintConsoleLine("Cannot copy " + std::string(name) + " into " + std::string(kStagingDirName));
      return 1;
    }
    ++staged;
  }
  PrintConsoleLine("Staged " + std::to_string(staged) + " file(s) in " + std::string(kStagingDirName));
  return 0;
}

int PackNodePackage(std::string_view transfer_dir) {
  std::string staging = HostPath(kStagingDirName);
  std::vector<ZipInput> inputs;
  bool carries_new_players = false;
  for (const std::string& name : ListRegularFiles(staging)) {
    if (!IsPackableName(name)) continue;
    inputs.push_back({name, staging + "/" + name});
    if (EqualsCaseBlind(name, kNewPlayersFile)) carries_new_players = true;
  }
  if (inputs.empty()) {
    PrintConsoleLine("Nothing to pack in " + std::string(kStagingDirName));
    return 1;
  }
  std::string package_name = std::string(transfer_dir) + std::string(kNodePackageName);
  std::string package = HostPath(package_name);
  if (!TransferDirExists(package, transfer_dir)) return 1;
  std::string error;
  if (!WriteZipArchive(package, inputs, error)) {
    PrintConsoleLine("Cannot write " + package_name + ": " + error);
    return 1;
  }
  for (const ZipInput& input : inputs) env::Unlink(input.host_path.c_str());
  if (carries_new_players) {
    // Its players travel in the package now; keeping it would send them twice.
    std::string new_players = HostPath(kNewPlayersFile);
    if (HostIsFile(new_players)) env::Unlink(new_players.c_str());
  }
  PrintConsoleLine("Packed " + std::to_string(inputs.size()) + " file(s) into " + package_name);
  return 0;
}

int PackHubReply(std::string_view transfer_dir) {
  std::string problem;
  std::optional<std::string> site = ReadSiteId(problem);
  if (!site) {
    PrintConsoleLine(problem + ": no reply packed");
    return 1;
  }
  std::vector<ZipInput> inputs;
  for (std::string_view name : kReplyGameFiles) {
    std::string host = HostPath(name);
    if (HostIsFile(host)) inputs.push_back({std::string(name), host});
  }
  std::string reply_name = std::string(transfer_dir) + std::string(kReplyNamePrefix) + *site;
  std::string reply = HostPath(reply_name);
  if (!TransferDirExists(reply, transfer_dir)) return 1;

  // The node's messages: those of a reply it has not collected yet (which
  // this one replaces), then those filed since.
  std::string messages = HostPath(std::string(kSiteMessagesPrefix) + *site);
  bool has_messages = HostIsFile(messages);
  std::string carried = MessagesOfWaitingReply(reply);
  std::string filed;
  if (has_messages && !ReadHostFile(messages, filed)) {
    PrintConsoleLine("Cannot read " + std::string(kSiteMessagesPrefix) + *site + ": no reply packed");
    return 1;
  }
  const std::string joined_path = reply + ".hub";
  {
    ReplacingFile joined(joined_path);
    if (!joined.Write(carried + filed) || !joined.Commit()) {
      PrintConsoleLine("Cannot write the messages of " + reply_name + ": no reply packed");
      return 1;
    }
  }
  inputs.push_back({std::string(kReplyMessagesMember), joined_path});

  std::string error;
  const bool written = WriteZipArchive(reply, inputs, error);
  env::Unlink(joined_path.c_str());
  if (!written) {
    PrintConsoleLine("Cannot write " + reply_name + ": " + error);
    return 1;
  }
  // The node's messages now travel in this reply; filed again they would
  // reach it at every exchange.
  if (has_messages && env::TruncatePath(messages.c_str(), 0) != 0) {
    PrintConsoleLine("Cannot empty " + std::string(kSiteMessagesPrefix) + *site);
  }
  PrintConsoleLine("Packed the reply for " + *site + " into " + reply_name);
  return 0;
}

}  // namespace kavro
