#include "lib/gamedata/game_files.h"

#include <array>
#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/number_text.h"

namespace kavro {

namespace {

// Close channel 1, open the file for record access with the record's length,
// and transfer record n + 1. A missing file is created empty by the opening.
template <typename Record>
void TransferRecord(std::string_view prefix, std::string_view extension, float n,
                    Record& buffer, bool write) {
  std::string name(prefix);
  name += extension;
  // Opening a channel that is still open fails, and the previous access left channel 1 open.
  CloseFile(kRecordChannel);
  // After a failed open the buffer keeps what it held before, and the caller gets no sign of it
  // here.
  if (!OpenFile(name, kRecordChannel, FileMode::kRandom, static_cast<int>(Record::kLength))) return;
  // The sum is made in double because a float cannot hold every whole number above 16777216, where
  // adding 1 could be lost. Entity 2 gives record 3.
  const int64_t record = RoundToRecordNumber(static_cast<double>(n) + 1.0);
  if (write) {
    PutRecord(kRecordChannel, record, buffer.data(), Record::kLength);
  } else {
    GetRecord(kRecordChannel, record, buffer.data(), Record::kLength);
  }
}

template <typename Record>
void ReadRecord(std::string_view prefix, std::string_view extension, float n, Record& buffer) {
  TransferRecord(prefix, extension, n, buffer, false);
}

template <typename Record>
void WriteRecord(std::string_view prefix, std::string_view extension, float n, Record& buffer) {
  TransferRecord(prefix, extension, n, buffer, true);
}

// The presence check opens these for input, in this order and spelling.
constexpr std::array<std::string_view, 7> kGameFilesToCheck = {
    "ZMCFIG.dAT", "zmcorp.dAT", "ZMplan.dAT", "ZMport.dAT",
    "ZMsect.dAT", "ZMship.dAT", "ZMuser.dAT",
};

// Read and write spellings differ only in letter case.
constexpr std::string_view kAlienReadPrefix = "Aliens.";
constexpr std::string_view kAlienWritePrefix = "aliens.";
constexpr std::string_view kSkarvaniPrefix = "skarvani.";
// Used directly as a record number, without the n + 1 step of the entity records.
constexpr int kGameConfigRecord = 1;

}  // namespace

void ReadUserRecord(float n, std::string_view ext) { ReadRecord(kUserFilePrefix, ext, n, Game().user); }
void ReadShipRecord(float n, std::string_view ext) { ReadRecord(kShipReadPrefix, ext, n, Game().ship); }
void ReadSectorRecord(float n, std::string_view ext) { ReadRecord(kSectorFilePrefix, ext, n, Game().sector); }
void ReadPortRecord(float n, std::string_view ext) { ReadRecord(kPortFilePrefix, ext, n, Game().port); }
void ReadPlanetRecord(float n, std::string_view ext) { ReadRecord(kPlanetFilePrefix, ext, n, Game().planet); }
void ReadCorpRecord(float n, std::string_view ext) { ReadRecord(kCorpReadPrefix, ext, n, Game().corp); }

void WriteUserRecord(float n, std::string_view ext) { WriteRecord(kUserFilePrefix, ext, n, Game().user); }
void WriteShipRecord(float n, std::string_view ext) { WriteRecord(kShipWritePrefix, ext, n, Game().ship); }
void WriteSectorRecord(float n, std::string_view ext) { WriteRecord(kSectorFilePrefix, ext, n, Game().sector); }
void WritePortRecord(float n, std::string_view ext) { WriteRecord(kPortFilePrefix, ext, n, Game().port); }
void WritePlanetRecord(float n, std::string_view ext) { WriteRecord(kPlanetFilePrefix, ext, n, Game().planet); }
void WriteCorpRecord(float n, std::string_view ext) { WriteRecord(kCorpWritePrefix, ext, n, Game().corp); }

// The whole file name goes in as the prefix with an empty extension, so there is no live or
// baseline choice here.
void ReadUserIO(float n) { ReadRecord(kUserIOFileName, "", n, Game().user_io); }

void ReadAlienRecord(float n, std::string_view ext) { ReadRecord(kAlienReadPrefix, ext, n, Game().alien); }
void ReadSkarvaniRecord(float n, std::string_view ext) { ReadRecord(kSkarvaniPrefix, ext, n, Game().skarvani); }
void WriteAlienRecord(float n, std::string_view ext) { WriteRecord(kAlienWritePrefix, ext, n, Game().alien); }
void WriteSkarvaniRecord(float n, std::string_view ext) { WriteRecord(kSkarvaniPrefix, ext, n, Game().skarvani); }

// Puts the entire buffer, so fields not loaded by ReadGameConfig beforehand go out as they stand,
// zero at program start.
void WriteGameConfig() {
  CloseFile(kRecordChannel);
  if (!OpenFile(kGameConfigFileName, kRecordChannel, FileMode::kRandom,
                static_cast<int>(kGameConfigRecordLength))) {
    return;
  }
  PutRecord(kRecordChannel, kGameConfigRecord, Game().config.data(), kGameConfigRecordLength);
}

void CreateZeroFilledFile(std::string_view name, std::initializer_list<size_t> pieces) {
  CloseFile(kRecordChannel);
  if (!OpenFile(name, kRecordChannel, FileMode::kOutput)) return;
  for (size_t piece : pieces) {
    // Pieces land one after another, so {76, 76} gives 152 bytes. A failed write ends the loop and
    // leaves the earlier pieces in the file.
    if (!WriteText(kRecordChannel, std::string(piece, '\0'), false)) return;
  }
}

void ReadGameConfig() {
  CloseFile(kRecordChannel);
  if (!OpenFile(kGameConfigFileName, kRecordChannel, FileMode::kRandom,
                static_cast<int>(kGameConfigRecordLength))) {
    return;
  }
  GetRecord(kRecordChannel, kGameConfigRecord, Game().config.data(), kGameConfigRecordLength);
}

// Low byte first, read as a signed 16-bit value: bytes 01 02 give 1 + 256 * 2 = 513, and FF FF
// gives 65535, which becomes -1. An empty view gives 0, since front() and back() must not be
// called on it.
int WordToNumber(std::string_view two) {
  const uint8_t low = two.empty() ? 0 : static_cast<uint8_t>(two.front());
  const uint8_t high = two.empty() ? 0 : static_cast<uint8_t>(two.back());
  return static_cast<int16_t>(static_cast<uint16_t>(low + 256 * high));
}

// Keeps only the low 16 bits, low byte first: 513 becomes 01 02, and 65537 becomes 01 00, the same
// as 1. WordToNumber restores any number from -32768 to 32767.
std::string NumberToWord(int number) {
  std::string word(2, '\0');
  word[0] = static_cast<char>(number & 0xFF);
  word[1] = static_cast<char>((number >> 8) & 0xFF);
  return word;
}

std::string PascalToText(std::string_view text) {
  // Without this return, text[0] and substr(1) would reach beyond an empty view.
  if (text.empty()) return "";
  // The cast keeps a length byte above 127 from turning negative where char is signed. A length
  // greater than the remaining text is cut to what is there by substr.
  size_t length = static_cast<uint8_t>(text[0]);
  return std::string(text.substr(1, length));
}

void CheckGameFilesPresent() {
  // Failures inside carry this step; the caller's own step is back once the scope ends.
  StepScope scope(kCheckFilesStep);
  for (std::string_view name : kGameFilesToCheck) {
    CloseFile(kRecordChannel);
    // The first missing file fails with code 53; a rule that skips it lets
    // the check go on with the next name.
    OpenFile(name, kRecordChannel, FileMode::kInput);
  }
  // Unlike the record functions, the check leaves channel 1 closed.
  CloseFile(kRecordChannel);
}

// These read the buffer, not the file, and a 16-bit count fits a float exactly.
float SectorCount() { return Game().config.I16(GameConfigRecord::kSectorCount); }
float UserCount() { return Game().config.I16(GameConfigRecord::kUserCount); }
float ShipCount() { return Game().config.I16(GameConfigRecord::kShipCount); }
float PortCount() { return Game().config.I16(GameConfigRecord::kPortCount); }
float PlanetCount() { return Game().config.I16(GameConfigRecord::kPlanetCount); }

}  // namespace kavro
