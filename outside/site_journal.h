// The journal directory of the site in the current directory
// (lib/gamedata/run_journal.h), as the outside commands use it.
#ifndef KAVRO_OUTSIDE_SITE_JOURNAL_H_
#define KAVRO_OUTSIDE_SITE_JOURNAL_H_

#include <string>
#include <string_view>
#include <vector>

#include "outside/journal.h"

namespace kavro {

// Host path of one of the journal's names.
std::string JournalHostPath(std::string_view dos_name);

// Makes KAVRO.TMP\JOURNAL where it is missing (KAVRO.TMP too); false when
// it cannot be made.
bool EnsureJournalDirectory();

// Every command that changes the exchange's files calls this first: a change
// that a killed run left half done is finished, and the temporary files that
// killed runs left go, from the game and staging directories, the journal
// and, when given, the transfer directory.
void FinishLastChange(std::string_view transfer_dir = "");

// Removes the files under our temporary names (host_files.h) in `host_dir`.
void RemoveOwnTemporaries(const std::string& host_dir);

// Commits `change` through the site's journal.
bool CommitThroughJournal(const JournaledChange& change);

// Creates an empty marker file; false when it cannot be made.
bool PlaceMarker(std::string_view dos_name);

// Joins files into one new file under a temporary name in the journal
// directory and returns that name ("" when a part cannot be read or the
// file cannot be written). Records: the part is padded with zero bytes to
// whole 186-byte records. Text: the part ends at its first Ctrl-Z and gets a
// line end when its last line has none. Bytes: the part as it stands.
enum class JoinedKind { kRecords, kText, kBytes };
struct JoinedPart {
  std::string path;
  JoinedKind kind;
};
std::string JoinAside(const std::vector<JoinedPart>& parts);
std::string JoinAside(const std::vector<std::string>& parts, JoinedKind kind);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_SITE_JOURNAL_H_
