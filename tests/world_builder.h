// A small but real sample world for the whole exchange: a hub (site B00)
// and two nodes (N01, N02), each a game directory of its own, and the
// players' doings between two exchanges. Shared by the end-to-end test and
// the demo (scripts/demo drives it through the kavro-world tool).
//
// Layout under the world's root directory:
//   <root>/B00, <root>/N01, <root>/N02   the game directories
//   <game dir>/XFER                      the site's transfer directory
//                                        (TransferDir "\XFER\" with the
//                                        drive root at the game directory)
//   <game dir>/KAVRO.TMP                 the staging directory
//   <root>/B00/MSG                       the hub's per-site message files
#ifndef KAVRO_TESTS_WORLD_BUILDER_H_
#define KAVRO_TESTS_WORLD_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kavro::world {

inline const std::string kHubSite = "B00";
// The nodes' site identifiers, "N01" and "N02"; a test may name them
// otherwise before it builds its world.
std::vector<std::string>& NodeSites();
constexpr int kRounds = 2;  // exchanges the end-to-end test runs

// Counts of the world's ZMCFIG.DAT.
constexpr int kSectorCount = 20;
constexpr int kUserCount = 16;
constexpr int kShipCount = 24;
constexpr int kPortCount = 6;
constexpr int kPlanetCount = 6;

// Field offsets the players change (each travels as a difference or an
// absolute value and is added or taken at the hub).
constexpr size_t kUserCreditsAt = 1410;   // int32
constexpr size_t kShipCargoAt = 89;       // int32
constexpr size_t kPortStockAt = 89;       // int16
constexpr size_t kPlanetOreAt = 88;       // int32
constexpr size_t kCorpFundsAt = 108;      // int16

// Starting values of those fields in every in-use record.
constexpr int32_t kStartCredits = 1000;
constexpr int32_t kStartCargo = 50;
constexpr int16_t kStartStock = 300;
constexpr int32_t kStartOre = 500;
constexpr int16_t kStartFunds = 40;

// Who lives where: users 1..6 are in use, two per site; user n flies ship n.
std::string HomeSiteOf(int user);
std::vector<int> UsersOf(const std::string& site);

// What one node's players do per round.
int ChangedUser(const std::string& node);  // gains credits
int ForceSector(const std::string& node);  // gets the node's fighters
constexpr int kSharedPort = 1;             // both nodes trade at it
constexpr int kSharedPlanet = 1;           // both nodes mine it
constexpr int kSharedCorp = 1;             // both nodes pay into it
int32_t CreditsGain(int round);
// Fighters are laid in the first round only: the hub adds the live count a
// node reports for a sector to its own when the owner is the same.
constexpr int32_t kFighters = 50;
constexpr int32_t kCargoGain = 10;
constexpr int16_t kStockGain = 5;
constexpr int32_t kOreGain = 20;
constexpr int16_t kFundsGain = 7;

std::string NewShipName(const std::string& node, int round);
std::string NewCorpName(const std::string& node, int round);
std::string NewPlayerName(const std::string& node, int round);
std::string LogLine(const std::string& site, int round);

// A message written in a round: its first 76 bytes carry this tag.
struct Letter {
  std::string from_site;
  int round = 0;
  int recipient = 0;
  std::string Tag() const;
};
// The letters a site's players write in a round: to a player at every other
// site and to a fellow player at home.
std::vector<Letter> LettersOf(const std::string& site, int round);

// Makes the three game directories under `root` (which must exist).
void BuildWorld(const std::string& root);

// The players of a node between two exchanges: changed user, ship, sector
// (first round), port, planet and corporation, a new ship and a new corporation in free
// slots, a new player in NEWUSER.IO, letters and daily-log lines.
void PlayNodeRound(const std::string& game_dir, const std::string& node, int round);
// The hub's players: letters and a daily-log line.
void PlayHubRound(const std::string& game_dir, int round);

// Reading a game directory back.
struct RecordFile {
  std::string bytes;
  size_t length = 0;
  std::string Record(int entity) const;  // entity n = record n + 1; zeros beyond the end
  int Count() const { return length ? static_cast<int>(bytes.size() / length) - 1 : 0; }
};
// Game files are found without regard to case; `name` may hold "MSG\".
std::string ReadGameFile(const std::string& game_dir, const std::string& name);
RecordFile LoadRecords(const std::string& game_dir, const std::string& name, size_t length);
std::string PascalName(const std::string& record);  // the length-prefixed name at +0
int32_t I32At(const std::string& record, size_t at);
int16_t I16At(const std::string& record, size_t at);
// Entity numbers whose length-prefixed name at +0 is `name`.
std::vector<int> FindByName(const RecordFile& file, const std::string& name);
// How often a letter's tag stands at the start of a 186-byte record.
int CountLetter(const std::string& message_file_bytes, const Letter& letter);
std::vector<std::string> LogLines(const std::string& game_dir);

// A short readable account of every site.
std::string Summary(const std::string& root);

}  // namespace kavro::world

#endif  // KAVRO_TESTS_WORLD_BUILDER_H_
