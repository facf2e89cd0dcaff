#include "tests/world_builder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "lib/gamedata/records.h"
#include "platform/dos_path.h"

namespace kavro::world {

namespace fs = std::filesystem;

namespace {

// The counts in use stay below the table sizes of the header: 6 of 16 users, 3 of 6 ports, 3 of 6
// planets. Six of 24 ship slots are filled too, which leaves free ones for the ships added in each
// round. A change to kUsersInUse also needs HomeSiteOf and kUserNames to follow.
constexpr int kUsersInUse = 6;
constexpr int kPortsInUse = 3;
constexpr int kPlanetsInUse = 3;
constexpr int kCorpsInUse = 2;
constexpr int kSectorsPerPort = 5;  // port k lies in sector 5k
constexpr int16_t kStartDayNumber = 3000;
constexpr int16_t kNewShipWord = 100;
constexpr uint8_t kNewShipByte = 1;
// Tag pads to this width, AddLetters overwrites exactly this many bytes, and CountLetter and
// LettersIn read the same span, so all four depend on one value.
constexpr size_t kLetterTagWidth = 76;
constexpr std::string_view kTransferDir = "\\XFER\\";
constexpr std::string_view kFirstLogLine = "The Zelmora galaxy opens its gates.";

const char* const kUserNames[kUsersInUse] = {"Ann", "Bob", "Cyd", "Dee", "Eve", "Fay"};
const char* const kPortNames[kPortsInUse] = {"Port Alpha", "Port Beta", "Port Gamma"};
const char* const kPlanetNames[kPlanetsInUse] = {"Ferros", "Aquila", "Umbra"};
const char* const kCorpNames[kCorpsInUse] = {"Traders Guild", "Miners Union"};

// The names have no extension because BuildWorld appends both .DAT and .RLL to them.
const std::vector<std::string> kMainFiles = {"ZMUSER", "ZMSHIP", "ZMSECT",
                                             "ZMPORT", "ZMPLAN", "ZMCORP"};

// The game directory's file of that name, found without regard to case (the
// programs rename with the spelling of their command lines).
std::string FindCaseBlind(const std::string& dir, const std::string& name) {
  // With the error_code overload, a directory that can't be opened gives an empty loop instead of
  // an exception, and the plain joined path is returned.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    const std::string found = entry.path().filename().string();
    // The sizes must be equal before std::equal runs, since this form of it takes no end for the
    // second range and would read past a shorter name.
    if (found.size() == name.size() &&
        std::equal(found.begin(), found.end(), name.begin(), [](char a, char b) {
          // toupper is undefined for negative values, so a char above 127 has to pass through
          // unsigned char first.
          return std::toupper(static_cast<unsigned char>(a)) ==
                 std::toupper(static_cast<unsigned char>(b));
        })) {
      return entry.path().string();
    }
  }
  // With no match the caller gets the spelling it asked for, so an append to a file that does not
  // exist yet, such as NEWUSER.IO, creates it under that name.
  return dir + "/" + name;
}

std::string ReadHostFile(const std::string& path) {
  // A file that can't be opened reads as an empty string, the same as an empty file. Table and
  // RecordFile both build on this.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void AppendHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// The Put helpers copy host-order bytes into the record and check no bounds: the field must lie
// wholly inside the string.
void PutI16(std::string& record, size_t at, int16_t v) { std::memcpy(&record[at], &v, 2); }
void PutI32(std::string& record, size_t at, int32_t v) { std::memcpy(&record[at], &v, 4); }
void PutPascal(std::string& record, size_t at, size_t width, const std::string& text) {
  // One byte of the width goes to the length prefix, so longer text is cut to width - 1. "Ann" is
  // stored as the byte 3 followed by A, n, n. Bytes after the text are left as they were, which is
  // why callers start from a Blank record.
  const size_t length = std::min(text.size(), width - 1);
  record[at] = static_cast<char>(length);
  record.replace(at + 1, length, text.substr(0, length));
}

// A record file held whole, entity n at record n + 1.
class Table {
 public:
  // Entities count from 1 and record 0 comes before them, hence the extra record: 20 sectors need
  // 21 records. Bytes already in the file are kept, a short or missing file is filled up with
  // zeros, and a longer one is not cut.
  Table(std::string path, size_t length, int entities)
      : path_(std::move(path)), length_(length) {
    bytes_ = ReadHostFile(path_);
    const size_t wanted = static_cast<size_t>(entities + 1) * length_;
    if (bytes_.size() < wanted) bytes_.resize(wanted, '\0');
  }
  std::string Get(int n) const { return bytes_.substr(static_cast<size_t>(n) * length_, length_); }
  void Put(int n, const std::string& record) {
    // The record must be exactly length_ bytes long. Any other size would shift every record after
    // it.
    bytes_.replace(static_cast<size_t>(n) * length_, length_, record);
  }
  // Changes made with Put reach the disk only here, and the file is rewritten whole.
  void Save() const { WriteHostFile(path_, bytes_); }

 private:
  std::string path_;
  size_t length_;
  std::string bytes_;
};

std::string Blank(size_t length) { return std::string(length, '\0'); }

// The table sizes stored here are the same header constants that BuildWorld passes to Table, so
// the configuration and the files agree.
std::string ConfigRecord() {
  std::string r = Blank(kGameConfigRecordLength);
  PutI16(r, GameConfigRecord::kSectorCount, kSectorCount);
  PutI16(r, GameConfigRecord::kUserCount, kUserCount);
  PutI16(r, GameConfigRecord::kShipCount, kShipCount);
  PutI16(r, GameConfigRecord::kPortCount, kPortCount);
  PutI16(r, GameConfigRecord::kPlanetCount, kPlanetCount);
  PutI16(r, GameConfigRecord::kNewShipWord, kNewShipWord);
  r[GameConfigRecord::kNewShipByte] = static_cast<char>(kNewShipByte);
  return r;
}

std::string SettingsText(const std::string& site) {
  std::string text;
  for (int item = 1; item <= 31; ++item) {
    if (item == 1) text += site;
    else if (item == 2) text += "NO";
    else if (item == 10) text += kTransferDir;
    else text += "item" + std::to_string(item);
    text += "\r\n";
  }
  return text;
}

void AddLetters(const std::string& game_dir, const std::string& site, int round) {
  std::string bytes;
  for (const Letter& letter : LettersOf(site, round)) {
    std::string r = Blank(kMessageRecordLength);
    // The tag is exactly 76 bytes and the text below exactly 20, so both replacements leave the
    // record length unchanged. Any other length would misalign the records that follow in the
    // file.
    r.replace(0, kLetterTagWidth, letter.Tag());
    r.replace(MessageRecord::kMsgText2, 20, "a few words of greet");
    PutI16(r, MessageRecord::kRecipientUser, static_cast<int16_t>(letter.recipient));
    bytes += r;
  }
  // All letters of the round go out in one append, so messages already in the file stay in front
  // of them.
  AppendHostFile(FindCaseBlind(game_dir, "ZMSMF.DAT"), bytes);
}

// Tests entities 1 to count and returns the first whose record the predicate calls unused. Zero
// means the table is full; it can't be mistaken for a slot because entity numbers start at 1.
template <typename Test>
int FirstFree(const Table& table, int count, Test in_use) {
  for (int n = 1; n <= count; ++n) {
    if (!in_use(table.Get(n))) return n;
  }
  return 0;
}

}  // namespace

std::vector<std::string>& NodeSites() {
  static std::vector<std::string> sites = {"N01", "N02"};
  return sites;
}

std::string HomeSiteOf(int user) {
  if (user == 1 || user == 2) return kHubSite;
  if (user == 3 || user == 4) return NodeSites()[0];
  if (user == 5 || user == 6) return NodeSites()[1];
  return "";
}

// The numbers come out in ascending order. ChangedUser and LettersOf rely on that when they take
// the first or last player; an unknown site gives an empty list.
std::vector<int> UsersOf(const std::string& site) {
  std::vector<int> users;
  for (int u = 1; u <= kUsersInUse; ++u) {
    if (HomeSiteOf(u) == site) users.push_back(u);
  }
  return users;
}

int ChangedUser(const std::string& node) { return UsersOf(node).front(); }
int ForceSector(const std::string& node) { return node == NodeSites()[0] ? 7 : 8; }
int32_t CreditsGain(int round) { return 100 * round; }

// Node and round are part of the name, as in "Nomad N01-2", so each new ship can be told apart
// with FindByName. The corporation and player names below follow the same pattern.
std::string NewShipName(const std::string& node, int round) {
  return "Nomad " + node + "-" + std::to_string(round);
}
std::string NewCorpName(const std::string& node, int round) {
  return "Free Company " + node + "-" + std::to_string(round);
}
std::string NewPlayerName(const std::string& node, int round) {
  return "Rookie " + node + "-" + std::to_string(round);
}
std::string LogLine(const std::string& site, int round) {
  return "~1" + site + "~2 round " + std::to_string(round) + ": the traders of " + site +
         " were busy.";
}

std::string Letter::Tag() const {
  std::string tag = "letter from " + from_site + " round " + std::to_string(round) +
                    " to user " + std::to_string(recipient);
  // Padding with spaces to the full width lets CountLetter compare all 76 bytes, so a tag ending
  // in "user 1" can't match one ending in "user 10".
  tag.resize(kLetterTagWidth, ' ');
  return tag;
}

std::vector<Letter> LettersOf(const std::string& site, int round) {
  const std::vector<int> home = UsersOf(site);
  std::vector<Letter> letters;
  for (const std::string& other : [&] {
         std::vector<std::string> all = {kHubSite};
         all.insert(all.end(), NodeSites().begin(), NodeSites().end());
         return all;
       }()) {
    if (other != site) letters.push_back({site, round, UsersOf(other).front()});
  }
  letters.push_back({site, round, home.back()});
  return letters;
}

void BuildWorld(const std::string& root) {
  std::vector<std::string> sites = {kHubSite};
  sites.insert(sites.end(), NodeSites().begin(), NodeSites().end());
  for (const std::string& site : sites) {
    const std::string dir = root + "/" + site;
    fs::create_directories(dir + "/XFER");
    fs::create_directories(dir + "/KAVRO.TMP");
    if (site == kHubSite) fs::create_directories(dir + "/MSG");

    WriteHostFile(dir + "/ZMCFIG.DAT", ConfigRecord());
    WriteHostFile(dir + "/KAVRO.NFO", SettingsText(site));
    WriteHostFile(dir + "/ZMOPENG.DAT", std::string(kFirstLogLine) + "\r\n~A\r\n");
    WriteHostFile(dir + "/ZMSMF.DAT", "");
    WriteHostFile(dir + "/aliens.dat", Blank(2 * kAlienRecordLength));
    WriteHostFile(dir + "/Skarvani.dat", Blank(2 * kSkarvaniRecordLength));

    Table users(dir + "/ZMUSER.DAT", kUserRecordLength, kUserCount);
    Table user_io(dir + "/User.IO", kUserIORecordLength, kUsersInUse);
    Table ships(dir + "/ZMSHIP.DAT", kShipRecordLength, kShipCount);
    for (int n = 1; n <= kUsersInUse; ++n) {
      const std::string name = kUserNames[n - 1];
      std::string u = Blank(kUserRecordLength);
      PutPascal(u, UserRecord::kName, UserRecord::kNameWidth, name);
      PutPascal(u, UserRecord::kSecondName, UserRecord::kSecondNameWidth, name + " of " +
                                                                              HomeSiteOf(n));
      PutI16(u, UserRecord::kDayNumber, kStartDayNumber);
      u[UserRecord::kInUse] = 1;
      PutI16(u, UserRecord::kShipNumber, static_cast<int16_t>(n));
      PutI32(u, kUserCreditsAt, kStartCredits);
      users.Put(n, u);

      std::string io = Blank(kUserIORecordLength);
      io.replace(UserIORecord::kName, UserRecord::kNameWidth, u.substr(UserRecord::kName, 42));
      io.replace(UserIORecord::kSecondName, 42, u.substr(UserRecord::kSecondName, 42));
      io.replace(UserIORecord::kHomeSiteId, 3, HomeSiteOf(n));
      user_io.Put(n, io);

      std::string s = Blank(kShipRecordLength);
      PutPascal(s, ShipRecord::kName, ShipRecord::kNameWidth, "Ship of " + name);
      s[ShipRecord::kInUse] = 1;
      PutI16(s, ShipRecord::kOwnerUser, static_cast<int16_t>(n));
      PutI32(s, kShipCargoAt, kStartCargo);
      ships.Put(n, s);
    }
    users.Save();
    user_io.Save();
    ships.Save();

    Table sectors(dir + "/ZMSECT.DAT", kSectorRecordLength, kSectorCount);
    Table ports(dir + "/ZMPORT.DAT", kPortRecordLength, kPortCount + 1);
    for (int k = 1; k <= kPortsInUse; ++k) {
      std::string p = Blank(kPortRecordLength);
      PutPascal(p, PortRecord::kName, PortRecord::kNameWidth, kPortNames[k - 1]);
      p[PortRecord::kInUse] = 1;
      PutI16(p, kPortStockAt, kStartStock);
      ports.Put(k, p);
      std::string sector = Blank(kSectorRecordLength);
      PutI16(sector, SectorRecord::kPortNumber, static_cast<int16_t>(k));
      sectors.Put(k * kSectorsPerPort, sector);
    }
    sectors.Save();
    ports.Save();

    Table planets(dir + "/ZMPLAN.DAT", kPlanetRecordLength, kPlanetCount);
    for (int k = 1; k <= kPlanetsInUse; ++k) {
      std::string p = Blank(kPlanetRecordLength);
      PutPascal(p, PlanetRecord::kName, PlanetRecord::kNameWidth, kPlanetNames[k - 1]);
      p[PlanetRecord::kInUse] = 1;
      PutI32(p, kPlanetOreAt, kStartOre);
      planets.Put(k, p);
    }
    planets.Save();

    Table corps(dir + "/ZMCORP.DAT", kCorpRecordLength, kCorpCount);
    for (int k = 1; k <= kCorpsInUse; ++k) {
      std::string c = Blank(kCorpRecordLength);
      PutPascal(c, CorpRecord::kName, CorpRecord::kNameWidth, kCorpNames[k - 1]);
      PutI16(c, kCorpFundsAt, kStartFunds);
      corps.Put(k, c);
    }
    corps.Save();

    for (const std::string& name : kMainFiles) {
      fs::copy_file(dir + "/" + name + ".DAT", dir + "/" + name + ".RLL",
                    fs::copy_options::overwrite_existing);
    }
  }
}

void PlayNodeRound(const std::string& dir, const std::string& node, int round) {
  // User n flies ship n, so this one number selects both the user record and the ship record
  // below.
  const int user = ChangedUser(node);

  Table users(FindCaseBlind(dir, "ZMUSER.DAT"), kUserRecordLength, kUserCount);
  std::string u = users.Get(user);
  // The gain is added to whatever the file holds now, so results of an earlier round or exchange
  // carry on into this one.
  PutI32(u, kUserCreditsAt, I32At(u, kUserCreditsAt) + CreditsGain(round));
  users.Put(user, u);
  users.Save();

  Table ships(FindCaseBlind(dir, "ZMSHIP.DAT"), kShipRecordLength, kShipCount);
  std::string s = ships.Get(user);
  PutI32(s, kShipCargoAt, I32At(s, kShipCargoAt) + kCargoGain);
  ships.Put(user, s);
  // In a freshly built world ships 1 to 6 are taken, so the new one goes into slot 7. If all 24
  // are in use, no ship is added and the round goes on.
  const int free_ship = FirstFree(ships, kShipCount, [](const std::string& r) {
    return r[ShipRecord::kInUse] != 0;
  });
  if (free_ship > 0) {
    std::string n = Blank(kShipRecordLength);
    PutPascal(n, ShipRecord::kName, ShipRecord::kNameWidth, NewShipName(node, round));
    n[ShipRecord::kInUse] = 1;
    PutI16(n, ShipRecord::kOwnerUser, static_cast<int16_t>(user));
    // The new ship starts with the gain alone, 10, while the player's own ship goes from 50 to 60.
    PutI32(n, kShipCargoAt, kCargoGain);
    ships.Put(free_ship, n);
  }
  ships.Save();

  // Later rounds leave ZMSECT.DAT alone. The count is set and not added to: N01 puts 50 fighters
  // of user 3 in sector 7, N02 puts 50 of user 5 in sector 8.
  if (round == 1) {
    Table sectors(FindCaseBlind(dir, "ZMSECT.DAT"), kSectorRecordLength, kSectorCount);
    std::string sector = sectors.Get(ForceSector(node));
    PutI32(sector, SectorRecord::kForceCount, kFighters);
    PutI16(sector, SectorRecord::kForceOwner, static_cast<int16_t>(user));
    sectors.Put(ForceSector(node), sector);
    sectors.Save();
  }

  Table ports(FindCaseBlind(dir, "ZMPORT.DAT"), kPortRecordLength, kPortCount + 1);
  std::string p = ports.Get(kSharedPort);
  // The sum is computed as int and narrowed back to the 16-bit field: 300 + 5 gives 305 after the
  // first round.
  PutI16(p, kPortStockAt, static_cast<int16_t>(I16At(p, kPortStockAt) + kStockGain));
  ports.Put(kSharedPort, p);
  ports.Save();

  Table planets(FindCaseBlind(dir, "ZMPLAN.DAT"), kPlanetRecordLength, kPlanetCount);
  std::string pl = planets.Get(kSharedPlanet);
  PutI32(pl, kPlanetOreAt, I32At(pl, kPlanetOreAt) + kOreGain);
  planets.Put(kSharedPlanet, pl);
  planets.Save();

  Table corps(FindCaseBlind(dir, "ZMCORP.DAT"), kCorpRecordLength, kCorpCount);
  std::string c = corps.Get(kSharedCorp);
  PutI16(c, kCorpFundsAt, static_cast<int16_t>(I16At(c, kCorpFundsAt) + kFundsGain));
  corps.Put(kSharedCorp, c);
  // The search runs after the shared corporation is put back, and one Save then writes both
  // changes.
  const int free_corp = FirstFree(corps, kCorpCount, [](const std::string& r) {
    return r[CorpRecord::kName] != 0;
  });
  if (free_corp > 0) {
    std::string n = Blank(kCorpRecordLength);
    PutPascal(n, CorpRecord::kName, CorpRecord::kNameWidth, NewCorpName(node, round));
    corps.Put(free_corp, n);
  }
  corps.Save();

  // A new player takes three CR LF lines: the name, a second line "new at N01" and the site. The
  // append creates the file when there is none.
  AppendHostFile(FindCaseBlind(dir, "NEWUSER.IO"),
                 NewPlayerName(node, round) + "\r\nnew at " + node + "\r\n" + node + "\r\n");
  AddLetters(dir, node, round);
  AppendHostFile(FindCaseBlind(dir, "ZMOPENG.DAT"), LogLine(node, round) + "\r\n");
}

// The hub's round changes no record file, so a changed value in the hub's tables never comes from
// here.
void PlayHubRound(const std::string& dir, int round) {
  AddLetters(dir, kHubSite, round);
  AppendHostFile(FindCaseBlind(dir, "ZMOPENG.DAT"), LogLine(kHubSite, round) + "\r\n");
}

std::string RecordFile::Record(int entity) const {
  const size_t at = static_cast<size_t>(entity) * length;
  // A record that is missing or cut short by the end of the file reads as zeros of full length.
  // Callers can index fields without a size check, and such a record looks like a free slot.
  if (at + length > bytes.size()) return std::string(length, '\0');
  return bytes.substr(at, length);
}

// A missing file gives empty bytes, for which Count() is -1, so loops from 1 to Count() do not
// run.
RecordFile LoadRecords(const std::string& game_dir, const std::string& name, size_t length) {
  return {ReadGameFile(game_dir, name), length};
}

std::string ReadGameFile(const std::string& game_dir, const std::string& name) {
  const DosNameParts parts = SplitDosName(name);
  std::string dir = game_dir;
  if (!parts.directory.empty()) {
    // The last character of the directory part, the backslash in "MSG\", is dropped before the
    // lookup. Directory and file name are each matched without regard to case.
    dir = FindCaseBlind(game_dir, parts.directory.substr(0, parts.directory.size() - 1));
  }
  return ReadHostFile(FindCaseBlind(dir, parts.name));
}

std::string PascalName(const std::string& record) {
  // The length byte is read as unsigned so that values above 127 don't turn negative, and it is
  // limited to the bytes present. The record must not be empty.
  const size_t length = static_cast<unsigned char>(record[0]);
  return record.substr(1, std::min(length, record.size() - 1));
}

int32_t I32At(const std::string& record, size_t at) {
  int32_t v;
  // The fields stand at odd offsets such as 89, so the bytes are copied out; reading through an
  // int32_t pointer would need alignment. The caller must keep at + 4 within the record.
  std::memcpy(&v, &record[at], 4);
  return v;
}

int16_t I16At(const std::string& record, size_t at) {
  int16_t v;
  std::memcpy(&v, &record[at], 2);
  return v;
}

// Returns every match and not just the first, so a caller can tell an entity that is missing from
// one stored twice.
std::vector<int> FindByName(const RecordFile& file, const std::string& name) {
  std::vector<int> found;
  for (int n = 1; n <= file.Count(); ++n) {
    if (PascalName(file.Record(n)) == name) found.push_back(n);
  }
  return found;
}

int CountLetter(const std::string& bytes, const Letter& letter) {
  const std::string tag = letter.Tag();
  int count = 0;
  // Steps from record to record, so a tag counts only at the start of one; an incomplete record at
  // the end is ignored.
  for (size_t at = 0; at + kMessageRecordLength <= bytes.size(); at += kMessageRecordLength) {
    if (bytes.compare(at, kLetterTagWidth, tag) == 0) ++count;
  }
  return count;
}

std::vector<std::string> LogLines(const std::string& game_dir) {
  std::vector<std::string> lines;
  std::istringstream in(ReadGameFile(game_dir, "ZMOPENG.DAT"));
  for (std::string line; std::getline(in, line);) {
    // The files end lines with CR LF while getline removes only the LF. The last line end produces
    // no extra empty line, so a fresh world's log has two lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

namespace {

std::vector<std::string> LettersIn(const std::string& bytes) {
  std::vector<std::string> tags;
  for (size_t at = 0; at + kMessageRecordLength <= bytes.size(); at += kMessageRecordLength) {
    std::string tag = bytes.substr(at, kLetterTagWidth);
    // A slot counts as a message only if its tag begins with the word that Letter::Tag writes
    // first.
    if (tag.rfind("letter", 0) != 0) continue;  // empty slots
    while (!tag.empty() && tag.back() == ' ') tag.pop_back();
    tags.push_back(tag);
  }
  return tags;
}

}  // namespace

std::string Summary(const std::string& root) {
  constexpr int kPerLine = 4;
  std::ostringstream out;
  std::vector<std::string> sites = {kHubSite};
  sites.insert(sites.end(), NodeSites().begin(), NodeSites().end());
  for (const std::string& site : sites) {
    const std::string dir = root + "/" + site;
    out << "== " << site << (site == kHubSite ? " (hub)" : " (node)") << " ==\n";
    const RecordFile users = LoadRecords(dir, "ZMUSER.DAT", kUserRecordLength);
    const RecordFile io = LoadRecords(dir, "User.IO", kUserIORecordLength);
    out << "  players (credits):";
    int shown = 0;
    for (int n = 1; n <= users.Count(); ++n) {
      const std::string u = users.Record(n);
      if (u[UserRecord::kInUse] == 0) continue;
      out << (shown++ % kPerLine == 0 ? "\n   " : "") << " " << n << " " << PascalName(u) << "@"
          << io.Record(n).substr(UserIORecord::kHomeSiteId, 3) << " ("
          << I32At(u, kUserCreditsAt) << ");";
    }
    out << "\n  ships (owner):";
    shown = 0;
    const RecordFile ships = LoadRecords(dir, "ZMSHIP.DAT", kShipRecordLength);
    for (int n = 1; n <= ships.Count(); ++n) {
      const std::string s = ships.Record(n);
      if (s[ShipRecord::kInUse] == 0) continue;
      const std::string name = PascalName(s);
      out << (shown++ % kPerLine == 0 ? "\n   " : "") << " " << n << " "
          << (name.empty() ? "(unnamed)" : name) << " (" << I16At(s, ShipRecord::kOwnerUser)
          << ");";
    }
    const RecordFile ports = LoadRecords(dir, "ZMPORT.DAT", kPortRecordLength);
    const RecordFile planets = LoadRecords(dir, "ZMPLAN.DAT", kPlanetRecordLength);
    const RecordFile sectors = LoadRecords(dir, "ZMSECT.DAT", kSectorRecordLength);
    out << "\n  " << PascalName(ports.Record(kSharedPort)) << " stock "
        << I16At(ports.Record(kSharedPort), kPortStockAt) << ", "
        << PascalName(planets.Record(kSharedPlanet)) << " ore "
        << I32At(planets.Record(kSharedPlanet), kPlanetOreAt);
    for (const std::string& node : NodeSites()) {
      const std::string r = sectors.Record(ForceSector(node));
      out << "\n  sector " << ForceSector(node) << ": " << I32At(r, SectorRecord::kForceCount)
          << " fighters of user " << I16At(r, SectorRecord::kForceOwner);
    }
    out << "\n  corporations (funds):";
    shown = 0;
    const RecordFile corps = LoadRecords(dir, "ZMCORP.DAT", kCorpRecordLength);
    for (int n = 1; n <= corps.Count(); ++n) {
      const std::string c = corps.Record(n);
      if (c[CorpRecord::kName] == 0) continue;
      out << (shown++ % kPerLine == 0 ? "\n   " : "") << " " << n << " " << PascalName(c)
          << " (" << I16At(c, kCorpFundsAt) << ");";
    }
    const std::vector<std::string> letters = LettersIn(ReadGameFile(dir, "ZMSMF.DAT"));
    out << "\n  messages here: " << letters.size() << "\n";
    for (const std::string& tag : letters) out << "    " << tag << "\n";
    const std::vector<std::string> log = LogLines(dir);
    out << "  daily log: " << log.size() << " lines\n";
    for (const std::string& line : log) out << "    " << line << "\n";
    if (site == kHubSite) {
      for (const std::string& node : NodeSites()) {
        const std::vector<std::string> waiting =
            LettersIn(ReadGameFile(dir, "MSG\\ZMSMF." + node));
        out << "  waiting for " << node << ": " << waiting.size() << " messages\n";
      }
    }
  }
  return out.str();
}

}  // namespace kavro::world
