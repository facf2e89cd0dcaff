#include "outside/compress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "lib/gamedata/exchange_files.h"
#include "lib/gamedata/run_journal.h"
#include "outside/checkpoint.h"
#include "outside/host_files.h"
#include "outside/id_file.h"
#include "outside/node_cut.h"
#include "outside/package_files.h"
#include "outside/site_journal.h"
#include "outside/zip_archive.h"
#include "platform/dos_path.h"
#include "platform/env.h"

namespace kavro {

namespace {

// What an unfinished packing staged before its cut still stands in the
// game's files; the next packing stages it afresh.
constexpr std::string_view kOutgoingLettersMember = kOutgoingMessagesFileName;

std::string StagingPath(std::string_view name) { return HostPath(StagedFileName(name)); }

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

// The member of an archive named `name` (case-blind), extracted whole under
// a temporary name in the journal directory; "" when it is not there.
// `unreadable` is set when the archive holds it but it cannot be read.
std::string MemberAside(ZipReader& reader, std::string_view name, bool& unreadable) {
  for (const ZipMember& member : reader.members()) {
    if (!EqualsCaseBlind(member.name, name)) continue;
    ExtractionPlan plan;
    plan.members.push_back({member, JournalHostPath(kJournalDir) + "/" + std::string(name)});
    std::vector<std::string> aside;
    std::string error;
    if (!EnsureJournalDirectory() || !ExtractMembers(reader, plan, error, &aside)) {
      unreadable = true;
      return "";
    }
    return aside.front();
  }
  return "";
}

// One member of a package being made: where its bytes come from.
struct PackedMember {
  std::string name;
  std::string source;
};

// A package's letters or new players: the waiting package's, then the
// outbox's, then what is staged now, joined into one member (a single part
// is packed as it stands).
struct Accumulated {
  std::vector<std::string> parts;
  std::optional<std::string> Source(JoinedKind kind, JournaledChange& cleanup) const {
    if (parts.empty()) return std::nullopt;
    if (parts.size() == 1) return parts.front();
    std::string joined = JoinAside(parts, kind);
    if (joined.empty()) return std::nullopt;
    cleanup.Delete(joined);
    return joined;
  }
};

}  // namespace

// "Copy ID \KAVRO.TMP" runs before this and, on a node whose staging
// directory does not exist yet, leaves a file of that name holding a copy of
// ID. Such a file gives way to the directory; any other file stays.
void ClearCopyOfIdInPlaceOfStaging(const std::string& staging) {
  std::string copy, id;
  if (!HostIsFile(staging) || !ReadHostFile(staging, copy)) return;
  if (ReadHostFile(HostPath(kIdFileName), id) && copy == id) env::Unlink(staging.c_str());
}

int StageNodeFiles(std::string_view transfer_dir) {
  std::string staging = HostPath(kStagingDirName);
  ClearCopyOfIdInPlaceOfStaging(staging);
  if (!EnsureJournalDirectory()) {
    PrintConsoleLine("Unable to create directory " + std::string(kStagingDirName));
    return 1;
  }
  FinishLastChange(transfer_dir);
  if (!FinishNodeCut()) {
    PrintConsoleLine("Cannot finish the last cut of ZMSMF.DAT: nothing staged");
    return 1;
  }
  for (std::string_view name : kSecondStageStagedFiles) {
    const std::string stale = StagingPath(name);
    if (HostIsFile(stale)) env::Unlink(stale.c_str());
  }
  // From here on a write the disk refuses removes the marker: NODEUP2 then
  // does not cut the message file for a package that would lack something.
  if (!PlaceMarker(kPackIntactMarker)) {
    PrintConsoleLine("Cannot write into " + std::string(kStagingDirName) + ": nothing staged");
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
  FinishLastChange(transfer_dir);
  if (!FinishNodeCut()) {
    PrintConsoleLine("Cannot finish the cut of ZMSMF.DAT: nothing packed");
    return 1;
  }
  const std::string staging = HostPath(kStagingDirName);
  std::vector<std::string> staged;
  for (const std::string& name : ListRegularFiles(staging)) {
    if (IsPackableName(name)) staged.push_back(name);
  }
  if (staged.empty()) {
    PrintConsoleLine("Nothing to pack in " + std::string(kStagingDirName));
    return 1;
  }
  const std::string package_name = std::string(transfer_dir) + std::string(kNodePackageName);
  const std::string package = HostPath(package_name);
  if (!TransferDirExists(package, transfer_dir)) return 1;

  JournaledChange change;
  Accumulated letters, players;
  std::vector<PackedMember> members;
  // A package still waiting in the transfer directory was not carried: its
  // letters and new players have left the game's files, so the package that
  // replaces it carries them, in front of the new ones.
  ZipReader waiting;
  if (HostIsFile(package)) {
    std::string error;
    bool unreadable = false;
    if (!waiting.Open(package, error)) unreadable = true;
    for (std::string_view name : kNodePackageMembers) {
      if (unreadable) break;
      std::string aside = MemberAside(waiting, name, unreadable);
      if (aside.empty()) continue;
      change.Delete(aside);
      if (EqualsCaseBlind(name, kOutgoingLettersMember)) {
        letters.parts.push_back(aside);
      } else if (EqualsCaseBlind(name, kNewPlayersFileName)) {
        players.parts.push_back(aside);
      } else {
        members.push_back({std::string(name), aside});
      }
    }
    if (unreadable) {
      PrintConsoleLine("Cannot read the waiting " + package_name +
                       " to carry what it holds: nothing packed");
      return 1;
    }
  }
  const Outbox outbox = ReadOutbox();
  letters.parts.insert(letters.parts.end(), outbox.letters.begin(), outbox.letters.end());
  players.parts.insert(players.parts.end(), outbox.players.begin(), outbox.players.end());
  for (const std::string& path : outbox.letters) change.Delete(path);
  for (const std::string& path : outbox.players) change.Delete(path);

  bool stray_players = false;  // staged without a cut: put there by hand
  for (const std::string& name : staged) {
    const std::string path = staging + "/" + name;
    change.Delete(path);
    if (EqualsCaseBlind(name, kOutgoingLettersMember)) {
      letters.parts.push_back(path);
    } else if (EqualsCaseBlind(name, kNewPlayersFileName)) {
      players.parts.push_back(path);
      stray_players = true;
    } else {
      std::erase_if(members, [&](const PackedMember& m) { return EqualsCaseBlind(m.name, name); });
      members.push_back({name, path});
    }
  }
  for (const auto& [accumulated, kind, name] :
       {std::tuple{&letters, JoinedKind::kRecords, kOutgoingLettersMember},
        std::tuple{&players, JoinedKind::kText, kNewPlayersFileName}}) {
    if (accumulated->parts.empty()) continue;
    std::optional<std::string> source = accumulated->Source(kind, change);
    if (!source) {
      PrintConsoleLine("Cannot join the parts of " + std::string(name) + ": nothing packed");
      return 1;
    }
    members.push_back({std::string(name), *source});
  }

  std::vector<ZipInput> inputs;
  for (const PackedMember& member : members) inputs.push_back({member.name, member.source});
  std::string error, written;
  if (!WriteZipArchive(package, inputs, error, &written)) {
    PrintConsoleLine("Cannot write " + package_name + ": " + error);
    return 1;
  }
  change.Rename(written, package);
  if (stray_players) {
    // Its players travel in the package now; kept, they would go twice.
    const std::string new_players = HostPath(kNewPlayersFileName);
    if (HostIsFile(new_players)) change.Delete(new_players);
  }
  if (!CommitThroughJournal(change)) {
    env::Unlink(written.c_str());
    PrintConsoleLine("Cannot write " + package_name + ": the journal cannot be written");
    return 1;
  }
  PrintConsoleLine("Packed " + std::to_string(inputs.size()) + " file(s) into " + package_name);
  return 0;
}

int PackHubReply(std::string_view transfer_dir) {
  FinishLastChange(transfer_dir);
  const bool checkpointed = CheckpointTaken();
  if (checkpointed && !CheckpointIntact()) {
    PrintConsoleLine("A write failed during this run: no reply packed and nothing kept.");
    PrintConsoleLine("Make room on the disk and run HUBUP1 again.");
    return 1;
  }
  JournaledChange change;
  std::string problem;
  std::optional<std::string> site = ReadSiteId(problem);
  std::string reply_name;
  if (!site) {
    PrintConsoleLine(problem + ": no reply packed");
  } else {
    std::vector<ZipInput> inputs;
    for (std::string_view name : kReplyGameFiles) {
      std::string host = HostPath(name);
      if (HostIsFile(host)) inputs.push_back({std::string(name), host});
    }
    reply_name = std::string(transfer_dir) + std::string(kReplyNamePrefix) + *site;
    const std::string reply = HostPath(reply_name);
    if (!TransferDirExists(reply, transfer_dir)) return 1;

    // The node's messages: those of a reply it has not collected yet (which
    // this one replaces), then those filed since.
    std::vector<std::string> message_parts;
    if (HostIsFile(reply)) {
      ZipReader waiting;
      std::string error;
      bool unreadable = false;
      std::string carried = waiting.Open(reply, error)
                                ? MemberAside(waiting, kReplyMessagesMember, unreadable)
                                : "";
      if (!carried.empty()) {
        message_parts.push_back(carried);
        change.Delete(carried);
      }
    }
    const std::string messages = HostPath(std::string(kSiteFilePrefix) + *site);
    const bool has_messages = HostIsFile(messages);
    if (has_messages) message_parts.push_back(messages);
    std::string joined = JoinAside(message_parts, JoinedKind::kRecords);
    if (joined.empty()) {
      PrintConsoleLine("Cannot write the messages of " + reply_name + ": no reply packed");
      return 1;
    }
    change.Delete(joined);
    inputs.push_back({std::string(kReplyMessagesMember), joined});
    std::string error, written;
    if (!WriteZipArchive(reply, inputs, error, &written)) {
      env::Unlink(joined.c_str());
      PrintConsoleLine("Cannot write " + reply_name + ": " + error);
      return 1;
    }
    change.Rename(written, reply);
    if (has_messages) {
      // The node's messages now travel in this reply; filed again they would
      // reach it at every exchange.
      ReplacingFile emptied(messages);
      const std::string empty = emptied.Keep();
      if (empty.empty()) {
        env::Unlink(written.c_str());
        PrintConsoleLine("Cannot empty " + std::string(kSiteFilePrefix) + *site + ": no reply packed");
        return 1;
      }
      change.Rename(empty, messages);
    }
  }
  if (checkpointed && !CommitCheckpoint(change)) {
    PrintConsoleLine("Cannot note the package as applied: no reply packed");
    return 1;
  }
  if (!change.empty() && !CommitThroughJournal(change)) {
    PrintConsoleLine("Cannot write the journal: no reply packed");
    return 1;
  }
  if (site) PrintConsoleLine("Packed the reply for " + *site + " into " + reply_name);
  return 0;
}

}  // namespace kavro
