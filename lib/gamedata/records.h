// The game's record files and the system's own record formats.
//
//   file                      record            length  numbering
//   ZMUSER.DAT / .RLL         UserRecord          1426  entity n = record n + 1
//   ZMSHIP.DAT / .RLL         ShipRecord           156  entity n = record n + 1
//   ZMSECT.DAT / .RLL         SectorRecord         128  sector n = record n + 1
//   ZMPORT.DAT / .RLL         PortRecord           120  port n = record n + 1
//   ZMPLAN.DAT / .RLL         PlanetRecord         172  planet n = record n + 1
//   ZMCORP.DAT / .RLL         CorpRecord           110  corporation n = record n + 1
//   User.IO                   UserIORecord          93  user n = record n + 1
//   aliens.dat, Skarvani.dat  AlienRecord, ...      76  no field used
//   ZMCFIG.DAT                GameConfigRecord     354  record 1 only
//   ZMSMF.DAT and its copies  MessageRecord        186  raw blocks
//
// Record 1 of each entity file is never an entity. All little-endian.
#ifndef KAVRO_GAMEDATA_RECORDS_H_
#define KAVRO_GAMEDATA_RECORDS_H_

#include <cstddef>

#include "lib/gamedata/record_bytes.h"

namespace kavro {

constexpr size_t kUserRecordLength = 1426;
constexpr size_t kShipRecordLength = 156;
constexpr size_t kSectorRecordLength = 128;
constexpr size_t kPortRecordLength = 120;
constexpr size_t kPlanetRecordLength = 172;
constexpr size_t kCorpRecordLength = 110;
constexpr size_t kUserIORecordLength = 93;
constexpr size_t kAlienRecordLength = 76;
constexpr size_t kSkarvaniRecordLength = 76;
constexpr size_t kGameConfigRecordLength = 354;
constexpr size_t kMessageRecordLength = 186;

// Change records (.WHT files), one per changed game record.
constexpr size_t kUserChangeLength = 120;
constexpr size_t kShipChangeLength = 109;
constexpr size_t kSectorChangeLength = 61;
constexpr size_t kPortChangeLength = 107;
constexpr size_t kPlanetChangeLength = 174;
constexpr size_t kCorpChangeLength = 106;
constexpr int kNewRecordNumber = 0;  // RecordNumber of a thing new since the last exchange

// Corporation passes do not use a count.
constexpr int kCorpCount = 50;

struct UserRecord : RecordBytes<kUserRecordLength> {
  static constexpr size_t kName = 0;          // 42 bytes, length-prefixed
  static constexpr size_t kNameWidth = 42;
  static constexpr size_t kSecondName = 42;   // 42 bytes, length-prefixed
  static constexpr size_t kSecondNameWidth = 42;
  static constexpr size_t kDayNumber = 84;    // int16
  static constexpr size_t kInUse = 1405;      // 0 = free slot
  static constexpr size_t kShipNumber = 1418; // int16
};

struct ShipRecord : RecordBytes<kShipRecordLength> {
  static constexpr size_t kName = 0;  // 46 bytes, length-prefixed
  static constexpr size_t kNameWidth = 46;
  static constexpr size_t kInUse = 88;
  static constexpr size_t kOwnerUser = 106;  // int16
};

struct SectorRecord : RecordBytes<kSectorRecordLength> {
  static constexpr size_t kPortNumber = 96;   // int16
  static constexpr size_t kForceCount = 99;   // int32
  static constexpr size_t kForceOwner = 103;  // int16
  static constexpr size_t kMineCount1 = 105;  // byte
  static constexpr size_t kMineCount2 = 106;  // byte
  static constexpr size_t kMineOwner = 113;   // int16
};

struct PortRecord : RecordBytes<kPortRecordLength> {
  static constexpr size_t kName = 0;  // 42 bytes, length-prefixed
  static constexpr size_t kNameWidth = 42;
  static constexpr size_t kInUse = 105;
};

struct PlanetRecord : RecordBytes<kPlanetRecordLength> {
  static constexpr size_t kName = 0;  // 42 bytes, length-prefixed
  static constexpr size_t kNameWidth = 42;
  static constexpr size_t kInUse = 123;
};

struct CorpRecord : RecordBytes<kCorpRecordLength> {
  static constexpr size_t kName = 0;  // 42 bytes, length-prefixed; length 0 = free slot
  static constexpr size_t kNameWidth = 42;
  static constexpr size_t kInUse = 0;  // the name's length byte
};

struct UserIORecord : RecordBytes<kUserIORecordLength> {
  static constexpr size_t kName = 0;         // 42 bytes
  static constexpr size_t kSecondName = 42;  // 42 bytes
  static constexpr size_t kHomeSiteId = 84;  // 3 bytes, text
  static constexpr size_t kHomeSiteIdWidth = 3;
};

struct AlienRecord : RecordBytes<kAlienRecordLength> {};
struct SkarvaniRecord : RecordBytes<kSkarvaniRecordLength> {};

struct GameConfigRecord : RecordBytes<kGameConfigRecordLength> {
  static constexpr size_t kSectorCount = 124;  // int16
  static constexpr size_t kUserCount = 127;    // int16
  static constexpr size_t kShipCount = 129;    // int16
  static constexpr size_t kPortCount = 131;    // int16
  static constexpr size_t kPlanetCount = 133;  // int16
  static constexpr size_t kNewShipWord = 138;  // int16, copied into a new player's ship
  static constexpr size_t kNewUserBytes = 140; // 6 bytes, copied into a new player's user record
  static constexpr size_t kNewUserBytesWidth = 6;
  static constexpr size_t kNewShipByte = 146;  // byte, copied into a new player's ship
};

struct MessageRecord : RecordBytes<kMessageRecordLength> {
  static constexpr size_t kMsgText2 = 76;  // 85 bytes, cleared by the node's split
  static constexpr size_t kMsgText2Width = 85;
  static constexpr size_t kRecipientUser = 161;  // int16
};

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_RECORDS_H_
