#include "outside/checkpoint.h"

#include <array>
#include <charconv>
#include <set>
#include <string_view>
#include <vector>

#include "lib/gamedata/run_journal.h"
#include "outside/host_files.h"
#include "outside/package_files.h"
#include "outside/sha256.h"
#include "outside/site_journal.h"
#include "platform/dos_path.h"
#include "platform/env.h"

namespace kavro {

namespace {

// The files of the game directory that a hub run changes before its reply
// is packed: HUBUP1 writes the game files, User.IO and the daily log; HUBUP2
// rewrites the daily log, its scratch copy and the message file, and files
// messages in MSG. (The free-slot lists and the other scratch files are
// made afresh by every run.)
constexpr std::array<std::string_view, 10> kChangedFiles = {
    "ZMUSER.DAT", "ZMSHIP.DAT", "ZMSECT.DAT",  "ZMPORT.DAT",  "ZMPLAN.DAT",
    "ZMCORP.DAT", "User.IO",    "ZMOPENG.DAT", "ZMOPENG.BAD", "ZMSMF.DAT"};

constexpr std::string_view kManifestName = "MANIFEST";
constexpr std::string_view kSavedBytesName = "FILES";
constexpr std::string_view kPackageName = "PACKAGE";
constexpr char kFixedPresent = 'F';
constexpr char kFixedAbsent = 'A';
constexpr char kListedDirectory = 'M';
constexpr char kListedFile = 'S';
constexpr char kTab = '\t';
constexpr char kLineEnd = '\n';

std::string Checkpoint() { return JournalHostPath(kCheckpointDir); }
std::string BeingTaken() { return JournalHostPath(kCheckpointBeingTaken); }

bool MakeDirectory(const std::string& path) { return env::MakeDirectory(path.c_str(), 0777) == 0; }

struct ManifestLine {
  char kind = 0;
  std::string name;
  int64_t at = 0;  // where its bytes stand in FILES
  int64_t length = 0;
};

// A whole, non-negative number and nothing else.
bool WholeNumber(std::string_view digits, int64_t& out) {
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, out);
  return error == std::errc() && stop == end && out >= 0;
}

// The manifest's lines; none when a line that names saved bytes does not
// read as "<kind> <name><TAB><at><TAB><length>" within the saved bytes (a
// damaged checkpoint is not restored: it would empty the files it names).
std::vector<ManifestLine> ReadManifest(const std::string& checkpoint) {
  std::string text;
  std::vector<ManifestLine> lines;
  const std::string saved = checkpoint + "/" + std::string(kSavedBytesName);
  const int64_t saved_length = HostIsFile(saved) ? HostFileLength(saved) : -1;
  if (!ReadHostFile(checkpoint + "/" + std::string(kManifestName), text)) return lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find(kLineEnd);
    if (end == std::string_view::npos) break;
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.size() < 3) continue;
    ManifestLine entry;
    entry.kind = line[0];
    line.remove_prefix(2);
    const size_t tab = line.find(kTab);
    entry.name = std::string(line.substr(0, tab));
    if (entry.kind == kFixedPresent || entry.kind == kListedFile) {
      const std::string_view numbers = tab == std::string_view::npos ? "" : line.substr(tab + 1);
      const size_t second = numbers.find(kTab);
      if (second == std::string_view::npos || !WholeNumber(numbers.substr(0, second), entry.at) ||
          !WholeNumber(numbers.substr(second + 1), entry.length) ||
          entry.length > saved_length - entry.at) {
        return {};
      }
    }
    lines.push_back(std::move(entry));
  }
  return lines;
}

// The files of a checkpoint being taken.
struct Saving {
  explicit Saving(const std::string& path) : bytes(path) { bytes.SetDurable(); }
  ReplacingFile bytes;
  int64_t length = 0;
  std::string manifest;

  // Adds the bytes of `host` to FILES; the manifest line names them.
  bool Save(const std::string& host, char kind, const std::string& name) {
    const int64_t size = HostFileLength(host);
    if (size < 0 || !AppendFileTo(bytes, host, 0, size)) return false;
    manifest += std::string(1, kind) + ' ' + name + kTab + std::to_string(length) + kTab +
                std::to_string(size) + kLineEnd;
    length += size;
    return true;
  }
};

std::string AppliedLine(const std::string& site, const std::string& digest) {
  return site + " " + digest;
}

// Fills the checkpoint being taken at `dir`.
bool TakeInto(const std::string& dir, const std::string& package) {
  if (!RemoveHostTree(dir) || !MakeDirectory(dir)) return false;
  Saving saving(dir + "/" + std::string(kSavedBytesName));
  for (std::string_view name : kChangedFiles) {
    const std::string host = HostPath(name);
    if (!HostIsFile(host)) {
      saving.manifest += std::string(1, kFixedAbsent) + ' ' + std::string(name) + kLineEnd;
    } else if (!saving.Save(host, kFixedPresent, std::string(name))) {
      return false;
    }
  }
  const std::string messages = HostPath(kMessageDirectory);
  if (HostIsDirectory(messages)) {
    saving.manifest += std::string(1, kListedDirectory) + ' ' + messages + kLineEnd;
    for (const std::string& name : ListRegularFiles(messages)) {
      const std::string host = messages + "/" + name;
      if (!saving.Save(host, kListedFile, host)) return false;
    }
  }
  if (!saving.bytes.Commit()) return false;
  ReplacingFile written(dir + "/" + std::string(kManifestName));
  written.SetDurable();
  if (!written.Write(saving.manifest) || !written.Commit()) return false;
  if (!package.empty()) {
    const std::string held = dir + "/" + std::string(kPackageName);
    if (!MakeDirectory(held) ||
        env::Rename(package.c_str(), (held + "/" + HostBaseName(package)).c_str()) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool CheckpointTaken() { return HostIsDirectory(Checkpoint()); }

bool CheckpointIntact() { return HostIsFile(JournalHostPath(kCheckpointIntactMarker)); }

std::string FiledSite(const std::string& package) {
  const std::string name = HostBaseName(package);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : UpperAscii(name.substr(dot + 1));
}

bool TakeCheckpoint(const std::string& package) {
  if (!EnsureJournalDirectory()) return false;
  if (!TakeInto(BeingTaken(), package)) {
    ClearUnfinishedCheckpoint();
    return false;
  }
  // Whole now, and on the disk before anything it keeps is changed: the last
  // step makes it the checkpoint.
  if (env::SyncDirectory(BeingTaken()) != 0 ||
      env::Rename(BeingTaken().c_str(), Checkpoint().c_str()) != 0) {
    ClearUnfinishedCheckpoint();
    return false;
  }
  env::SyncDirectory(JournalHostPath(kJournalDir));
  PlaceMarker(kCheckpointIntactMarker);  // without it the run is refused at its end
  return true;
}

bool RestoreCheckpoint() {
  const std::string dir = Checkpoint();
  const std::vector<ManifestLine> manifest = ReadManifest(dir);
  if (manifest.empty()) return false;
  std::set<std::string> listed;
  for (const ManifestLine& line : manifest) {
    if (line.kind == kListedFile) listed.insert(line.name);
  }
  for (const ManifestLine& line : manifest) {
    switch (line.kind) {
      case kFixedPresent:
      case kListedFile: {
        const std::string target = line.kind == kFixedPresent ? HostPath(line.name) : line.name;
        ReplacingFile restored(target);
        if (!AppendFileTo(restored, dir + "/" + std::string(kSavedBytesName), line.at, line.length) ||
            !restored.Commit()) {
          return false;
        }
        break;
      }
      case kFixedAbsent: {
        const std::string made = HostPath(line.name);
        if (HostIsFile(made) && env::Unlink(made.c_str()) != 0) return false;
        break;
      }
      case kListedDirectory:
        // Files the run began there go: a site file it made, its temporaries.
        for (const std::string& name : ListRegularFiles(line.name)) {
          const std::string host = line.name + "/" + name;
          if (!listed.count(host) && env::Unlink(host.c_str()) != 0) return false;
        }
        break;
    }
  }
  return PlaceMarker(kCheckpointIntactMarker);
}

std::string CheckpointPackage() {
  const std::string held = Checkpoint() + "/" + std::string(kPackageName);
  const std::vector<std::string> files = ListRegularFiles(held);
  return files.empty() ? "" : held + "/" + files.front();
}

void ClearUnfinishedCheckpoint() {
  const std::string dir = BeingTaken();
  if (HostIsDirectory(dir)) {
    const std::string held = dir + "/" + std::string(kPackageName);
    for (const std::string& name : ListRegularFiles(held)) {
      // Back where it was filed, unless a newer package of that site was
      // filed since (which would have replaced it there anyway).
      const std::string filed = HostPath(std::string(kStagingDirName)) + "/" + name;
      if (!HostIsFile(filed)) env::Rename((held + "/" + name).c_str(), filed.c_str());
    }
    RemoveHostTree(dir);
  }
  RemoveHostTree(JournalHostPath(kCheckpointBeingRemoved));
}

bool CommitCheckpoint(JournaledChange& change) {
  const std::string package = CheckpointPackage();
  if (!package.empty()) {
    const std::optional<std::string> digest = FileSha256(package);
    if (!digest) return false;
    const std::string applied = JournalHostPath(kAppliedPackages);
    ReplacingFile list(applied);
    if (HostIsFile(applied) && !AppendFileTo(list, applied)) return false;
    if (!list.Write(AppliedLine(FiledSite(package), *digest) + kLineEnd)) return false;
    const std::string written = list.Keep();
    if (written.empty()) return false;
    change.Rename(written, applied);
  }
  const std::string removed = JournalHostPath(kCheckpointBeingRemoved);
  change.Rename(Checkpoint(), removed);
  change.RemoveTree(removed);
  change.Delete(JournalHostPath(kCheckpointIntactMarker));
  return true;
}

HubRunEnd CommitHubRunWithoutReply() {
  FinishLastChange();
  if (!CheckpointTaken()) return HubRunEnd::kNoCheckpoint;
  if (!CheckpointIntact()) return HubRunEnd::kWriteLost;
  JournaledChange change;
  if (!CommitCheckpoint(change) || !CommitThroughJournal(change)) return HubRunEnd::kNotCommitted;
  return HubRunEnd::kCommitted;
}

bool AppliedBefore(const std::string& site, const std::string& package) {
  std::string list;
  if (!ReadHostFile(JournalHostPath(kAppliedPackages), list)) return false;
  const std::optional<std::string> digest = FileSha256(package);
  if (!digest) return false;
  const std::string wanted = AppliedLine(site, *digest);
  std::string_view rest = list;
  while (!rest.empty()) {
    const size_t end = rest.find(kLineEnd);
    if (rest.substr(0, end) == wanted) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace kavro
