// Record access to the game's files, live (".DAT") and baseline (".RLL").
//
// Every access closes channel 1, opens the kind's file on channel 1 for
// record access with the kind's record length (a missing file is created
// empty, an existing one never shortened), transfers record n + 1 (n rounded
// to the nearest whole number) from or into the kind's shared buffer, and
// leaves channel 1 open. Entity n + 1 <= 0 fails with code 63.
#ifndef KAVRO_GAMEDATA_GAME_FILES_H_
#define KAVRO_GAMEDATA_GAME_FILES_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "lib/gamedata/records.h"

namespace kavro {

// One shared buffer per kind of record, all zero when a program starts
// (held in LibraryState, library_state.h).
struct GameBuffers {
  UserRecord user;
  ShipRecord ship;
  SectorRecord sector;
  PortRecord port;
  PlanetRecord planet;
  CorpRecord corp;
  UserIORecord user_io;
  AlienRecord alien;
  SkarvaniRecord skarvani;
  GameConfigRecord config;
};
GameBuffers& Game();

constexpr std::string_view kLiveExtension = "DAT";
constexpr std::string_view kBaselineExtension = "RLL";

// Name prefixes as the library spells them (read / write).
constexpr std::string_view kUserFilePrefix = "zmuser.";
constexpr std::string_view kShipReadPrefix = "ZMSHIP.";
constexpr std::string_view kShipWritePrefix = "zmship.";
constexpr std::string_view kSectorFilePrefix = "zmsect.";
constexpr std::string_view kPortFilePrefix = "zmport.";
constexpr std::string_view kPlanetFilePrefix = "zmplan.";
constexpr std::string_view kCorpReadPrefix = "ZMCORP.";
constexpr std::string_view kCorpWritePrefix = "zmcorp.";
constexpr std::string_view kUserIOFileName = "User.IO";
constexpr std::string_view kGameConfigFileName = "zmcfig.dat";

constexpr int kRecordChannel = 1;
// What the stage programs print when the presence check fails.
constexpr std::string_view kMissingGameFilesMessage =
    "All the Zelmora files are not in the same directory as the KAVRO files.";
constexpr int kCheckFilesStep = 1010;  // CheckGameFilesPresent reports under this step everywhere

void ReadUserRecord(float n, std::string_view extension);
void ReadShipRecord(float n, std::string_view extension);
void ReadSectorRecord(float n, std::string_view extension);
void ReadPortRecord(float n, std::string_view extension);
void ReadPlanetRecord(float n, std::string_view extension);
void ReadCorpRecord(float n, std::string_view extension);
void WriteUserRecord(float n, std::string_view extension);
void WriteShipRecord(float n, std::string_view extension);
void WriteSectorRecord(float n, std::string_view extension);
void WritePortRecord(float n, std::string_view extension);
void WritePlanetRecord(float n, std::string_view extension);
void WriteCorpRecord(float n, std::string_view extension);
void ReadUserIO(float n);

// Procedures no program calls, kept with the library.
void ReadAlienRecord(float n, std::string_view extension);
void ReadSkarvaniRecord(float n, std::string_view extension);
void WriteAlienRecord(float n, std::string_view extension);
void WriteSkarvaniRecord(float n, std::string_view extension);
void WriteGameConfig();
int WordToNumber(std::string_view two_characters);
std::string NumberToWord(int number);
std::string PascalToText(std::string_view text);

// Proves the seven game files exist (opened for input on channel 1, in a
// fixed order); the first missing one fails with code 53, under step 1010.
void CheckGameFilesPresent();

// aliens.dat and Skarvani.dat as the stage-one programs create a missing one:
// 55 zero records of 76 bytes.
constexpr size_t kCreatedAuxiliaryRecords = 55;
constexpr size_t kCreatedAuxiliaryFileLength = kCreatedAuxiliaryRecords * kAlienRecordLength;

// Creates `name` for output on channel 1 (emptying it) and writes each piece
// as that many zero bytes, no line end; channel 1 is left open. How the stage
// programs create a missing aliens.dat, Skarvani.dat or User.IO.
void CreateZeroFilledFile(std::string_view name, std::initializer_list<size_t> pieces);

// Record 1 of zmcfig.dat into Game().config (missing file: created, counts 0).
void ReadGameConfig();

// The counts of the configuration record, as the passes use them.
float SectorCount();
float UserCount();
float ShipCount();
float PortCount();
float PlanetCount();

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_GAME_FILES_H_
