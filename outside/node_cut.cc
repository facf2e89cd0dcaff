#include "outside/node_cut.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "lib/gamedata/exchange_files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/run_journal.h"
#include "outside/host_files.h"
#include "outside/package_files.h"
#include "platform/dos_path.h"
#include "platform/env.h"

namespace kavro {

namespace {

constexpr std::string_view kLocalLettersFile = kLocalMessagesFileName;
constexpr std::string_view kOutgoingLettersFile = kOutgoingMessagesFileName;
constexpr int kOutboxNumberDigits = 8;

std::string Staged(std::string_view name) { return HostPath(StagedFileName(name)); }

bool EndsWithCaseBlind(std::string_view name, std::string_view ending) {
  return name.size() > ending.size() &&
         EqualsCaseBlind(name.substr(name.size() - ending.size()), ending);
}

// The outbox's entries, by their numbers.
std::vector<std::string> OutboxNames() {
  std::vector<std::string> names;
  for (const std::string& name : ListRegularFiles(HostPath(kOutboxDir))) {
    if (EndsWithCaseBlind(name, kOutboxLettersExtension) ||
        EndsWithCaseBlind(name, kOutboxPlayersExtension)) {
      names.push_back(name);
    }
  }
  return names;  // sorted; the numbers have a fixed width
}

std::string NextOutboxName(std::string_view extension) {
  long last = 0;
  for (const std::string& name : OutboxNames()) last = std::max(last, std::strtol(name.c_str(), nullptr, 10));
  char number[32];
  std::snprintf(number, sizeof number, "%0*ld", kOutboxNumberDigits, last + 1);
  return HostPath(kOutboxDir) + "/" + number + std::string(extension);
}

bool MoveIntoOutbox(const std::string& staged, std::string_view extension) {
  if (!HostIsFile(staged)) return true;
  std::string outbox = HostPath(kOutboxDir);
  if (!HostIsDirectory(outbox) && env::MakeDirectory(outbox.c_str(), 0777) != 0) return false;
  return env::Rename(staged.c_str(), NextOutboxName(extension).c_str()) == 0;
}

// The staged players leave NEWUSER.IO: a file that holds just them goes; one
// that begins with them (the game added more since) keeps the rest.
bool TakeStagedPlayersOut(const std::string& staged) {
  std::string players, current;
  const std::string new_players = HostPath(kNewPlayersFileName);
  if (!HostIsFile(staged) || !HostIsFile(new_players)) return true;
  if (!ReadHostFile(staged, players) || !ReadHostFile(new_players, current)) return false;
  if (players.empty() || current.compare(0, players.size(), players) != 0) return true;
  if (current.size() == players.size()) return env::Unlink(new_players.c_str()) == 0;
  ReplacingFile rest(new_players);
  return rest.Write(std::string_view(current).substr(players.size())) && rest.Commit();
}

}  // namespace

bool FinishNodeCut() {
  const std::string marker = HostPath(kCutMarker);
  if (!HostIsFile(marker)) return true;
  const std::string local = HostPath(kLocalLettersFile);
  if (HostIsFile(local) && env::Rename(local.c_str(), HostPath(kMessageFileName).c_str()) != 0) {
    return false;
  }
  const std::string staged_players = Staged(kNewPlayersFileName);
  return TakeStagedPlayersOut(staged_players) &&
         MoveIntoOutbox(Staged(kOutgoingLettersFile), kOutboxLettersExtension) &&
         MoveIntoOutbox(staged_players, kOutboxPlayersExtension) &&
         env::Unlink(marker.c_str()) == 0;
}

Outbox ReadOutbox() {
  Outbox outbox;
  const std::string dir = HostPath(kOutboxDir);
  for (const std::string& name : OutboxNames()) {
    (EndsWithCaseBlind(name, kOutboxLettersExtension) ? outbox.letters : outbox.players)
        .push_back(dir + "/" + name);
  }
  return outbox;
}

}  // namespace kavro
