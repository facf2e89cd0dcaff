#include "outside/site_journal.h"

#include <sys/stat.h>

#include "lib/gamedata/records.h"
#include "lib/gamedata/run_journal.h"
#include "outside/host_files.h"
#include "outside/package_files.h"
#include "platform/dos_path.h"
#include "platform/env.h"

namespace kavro {

namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kJoinedName = "JOINED";

bool EnsureDirectory(const std::string& host) {
  return HostIsDirectory(host) || env::MakeDirectory(host.c_str(), 0777) == 0;
}

bool AppendPaddedRecords(ReplacingFile& out, const std::string& part) {
  struct stat st;
  if (::stat(part.c_str(), &st) != 0 || !AppendFileTo(out, part)) return false;
  const size_t tail = static_cast<size_t>(st.st_size) % kMessageRecordLength;
  return tail == 0 || out.Write(std::string(kMessageRecordLength - tail, '\0'));
}

bool AppendTextLines(ReplacingFile& out, const std::string& part) {
  std::string text;
  if (!ReadHostFile(part, text)) return false;
  text.resize(std::min(text.size(), text.find(kCtrlZ)));
  if (!text.empty() && text.back() != '\n') text += kLineEnd;
  return out.Write(text);
}

}  // namespace

std::string JournalHostPath(std::string_view dos_name) { return HostPath(dos_name); }

bool EnsureJournalDirectory() {
  return EnsureDirectory(HostPath(kStagingDirName)) && EnsureDirectory(HostPath(kJournalDir));
}

void RemoveOwnTemporaries(const std::string& host_dir) {
  for (const std::string& name : ListRegularFiles(host_dir)) {
    if (name.rfind(kTemporaryPrefix, 0) == 0) env::Unlink((host_dir + "/" + name).c_str());
  }
}

void FinishLastChange(std::string_view transfer_dir) {
  ReplayJournal(HostPath(kCommitJournal));
  // A journal that still stands names temporary files it needs.
  if (HostIsFile(HostPath(kCommitJournal))) return;
  for (const std::string& dir : {std::string("."), HostPath(kStagingDirName), HostPath(kJournalDir),
                                 HostPath(kOutboxDir), HostPath(kMessageDirectory)}) {
    RemoveOwnTemporaries(dir);
  }
  if (!transfer_dir.empty()) RemoveOwnTemporaries(HostPath(transfer_dir));
}

bool CommitThroughJournal(const JournaledChange& change) {
  return EnsureJournalDirectory() && change.Commit(HostPath(kCommitJournal));
}

bool PlaceMarker(std::string_view dos_name) { return WriteEmptyHostFile(HostPath(dos_name)); }

std::string JoinAside(const std::vector<JoinedPart>& parts) {
  if (!EnsureJournalDirectory()) return "";
  ReplacingFile joined(HostPath(kJournalDir) + "/" + std::string(kJoinedName));
  for (const JoinedPart& part : parts) {
    bool appended = false;
    switch (part.kind) {
      case JoinedKind::kRecords:
        appended = AppendPaddedRecords(joined, part.path);
        break;
      case JoinedKind::kText:
        appended = AppendTextLines(joined, part.path);
        break;
      case JoinedKind::kBytes:
        appended = AppendFileTo(joined, part.path);
        break;
    }
    if (!appended) return "";
  }
  return joined.Keep();
}

std::string JoinAside(const std::vector<std::string>& parts, JoinedKind kind) {
  std::vector<JoinedPart> joined;
  for (const std::string& path : parts) joined.push_back({path, kind});
  return JoinAside(joined);
}

}  // namespace kavro
