// The change records of the .WHT files and how each field is encoded.
//
// A change file holds records of one kind packed from byte 0, no header, no
// end marker; record k (from 1) is bytes (k - 1) * L .. k * L - 1. Every
// record starts with RecordNumber (int16 at +0): the entity number, or 0
// when the thing did not exist at the last exchange. All little-endian.
//
// Each field below is taken from the live game record ("source") and, when
// "compared", decides whether the entity changed at all; its encoding says
// what travels, the baseline value being the same field of the .RLL record:
//
//   kNewValue          the live value
//   kDifference        live - baseline in the field's width (wraps); 0.0 exactly
//                      for an unchanged float64
//   kCharDifference    one game byte carried as int16: live byte - baseline byte
//   kMarked            the byte `mark` when unchanged, else the live byte
//   kZeroKeptMarked    unchanged: `mark`, or 0 when the baseline is 0; changed: live
//   kOldValueMarked    the byte 2 when unchanged, else the baseline byte
//   kZeroUnlessChanged 0 when unchanged, else the live value
//   kAbsolute          the live value, no baseline taking part
//   kConstant          always the byte `mark`
//
// The tables list every field but RecordNumber and the port's sector number,
// which have rules of their own (change_writer.cc).
#ifndef KAVRO_NODE_COLLECT_CHANGE_LAYOUT_H_
#define KAVRO_NODE_COLLECT_CHANGE_LAYOUT_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "lib/gamedata/change_records.h"

namespace kavro {

enum class FieldType {
  kBytes,      // `width` bytes, compared byte for byte
  kByte,       // one byte
  kByteAsI16,  // one game byte carried as an int16 of its value 0..255
  kI16,
  kI32,
  kF64,
};

enum class Encoding {
  kNewValue,
  kDifference,
  kCharDifference,
  kMarked,
  kZeroKeptMarked,
  kOldValueMarked,
  kZeroUnlessChanged,
  kAbsolute,
  kConstant,
};

struct ChangeField {
  size_t change_offset;
  size_t source_offset;
  FieldType type;
  size_t width;  // kBytes only
  bool compared;
  Encoding encoding;
  int mark = 0;  // kMarked, kZeroKeptMarked, kConstant
};

constexpr int kOldValueMark = 2;           // what kOldValueMarked sends when unchanged

// The six kinds, in scan order.
enum class ChangeKind { kUser, kShip, kSector, kPort, kPlanet, kCorp };
constexpr int kChangeKindCount = 6;

// Fields of ZMUSER.WHT (120 bytes) from ZMUSER.DAT (1426 bytes).
inline constexpr ChangeField kUserChangeFields[] = {
    {user_change::kName, UserRecord::kName, FieldType::kBytes, 42, true, Encoding::kNewValue},
    {user_change::kSecondName, UserRecord::kSecondName, FieldType::kBytes, 42, false, Encoding::kNewValue},
    {user_change::kDayNumber, UserRecord::kDayNumber, FieldType::kI16, 0, true, Encoding::kNewValue},
    {88, 86, FieldType::kI16, 0, true, Encoding::kNewValue},
    {90, 88, FieldType::kI16, 0, true, Encoding::kDifference},
    {92, 1363, FieldType::kF64, 0, true, Encoding::kDifference},
    {100, 1397, FieldType::kByte, 0, true, Encoding::kNewValue},
    {101, 1398, FieldType::kByte, 0, true, Encoding::kNewValue},
    {102, 1399, FieldType::kByte, 0, true, Encoding::kNewValue},
    {103, 1401, FieldType::kI16, 0, true, Encoding::kNewValue},
    {105, 1403, FieldType::kByte, 0, true, Encoding::kMarked, 2},
    {106, 1404, FieldType::kByte, 0, true, Encoding::kNewValue},
    {user_change::kInUse, UserRecord::kInUse, FieldType::kByte, 0, true, Encoding::kNewValue},
    {108, 1406, FieldType::kI16, 0, true, Encoding::kNewValue},
    {110, 1410, FieldType::kI32, 0, true, Encoding::kDifference},
    {114, 1414, FieldType::kI32, 0, true, Encoding::kDifference},
    {user_change::kShipNumber, UserRecord::kShipNumber, FieldType::kI16, 0, true, Encoding::kNewValue},
};

// Fields of ZMSHIP.WHT (109 bytes) from ZMSHIP.DAT (156 bytes).
inline constexpr ChangeField kShipChangeFields[] = {
    {ship_change::kName, ShipRecord::kName, FieldType::kBytes, 46, true, Encoding::kNewValue},
    {48, 77, FieldType::kBytes, 11, false, Encoding::kNewValue},
    {ship_change::kInUse, ShipRecord::kInUse, FieldType::kByte, 0, true, Encoding::kMarked, 2},
    {60, 89, FieldType::kI32, 0, true, Encoding::kDifference},
    {64, 93, FieldType::kI32, 0, true, Encoding::kDifference},
    {68, 97, FieldType::kByteAsI16, 0, true, Encoding::kCharDifference},
    {70, 98, FieldType::kByteAsI16, 0, false, Encoding::kCharDifference},
    {72, 99, FieldType::kByteAsI16, 0, false, Encoding::kCharDifference},
    {74, 100, FieldType::kByteAsI16, 0, false, Encoding::kCharDifference},
    {76, 102, FieldType::kI16, 0, true, Encoding::kNewValue},
    {78, 104, FieldType::kI16, 0, true, Encoding::kNewValue},
    {ship_change::kOwnerUser, ShipRecord::kOwnerUser, FieldType::kI16, 0, true, Encoding::kNewValue},
    {82, 112, FieldType::kByte, 0, true, Encoding::kNewValue},
    {83, 114, FieldType::kByte, 0, true, Encoding::kMarked, 2},
    {84, 115, FieldType::kByteAsI16, 0, true, Encoding::kCharDifference},
    {86, 116, FieldType::kByte, 0, true, Encoding::kMarked, 2},
    {87, 117, FieldType::kByte, 0, true, Encoding::kMarked, 5},
    {88, 118, FieldType::kByteAsI16, 0, true, Encoding::kCharDifference},
    {90, 119, FieldType::kByteAsI16, 0, true, Encoding::kCharDifference},
    {92, 120, FieldType::kByteAsI16, 0, true, Encoding::kCharDifference},
    {94, 129, FieldType::kI16, 0, false, Encoding::kDifference},
    {96, 131, FieldType::kByteAsI16, 0, true, Encoding::kCharDifference},
    {98, 132, FieldType::kByteAsI16, 0, true, Encoding::kCharDifference},
    {100, 133, FieldType::kI16, 0, true, Encoding::kDifference},
    {102, 135, FieldType::kI16, 0, true, Encoding::kDifference},
    {104, 137, FieldType::kI16, 0, true, Encoding::kDifference},
    {106, 142, FieldType::kI16, 0, true, Encoding::kNewValue},
    {108, 152, FieldType::kByte, 0, true, Encoding::kMarked, 2},
};

// Fields of ZMSECT.WHT (61 bytes) from ZMSECT.DAT (128 bytes). The sector
// travels with its live values only; +60 counts in the test but sends 3.
inline constexpr ChangeField kSectorChangeFields[] = {
    {2, 42, FieldType::kBytes, 42, true, Encoding::kAbsolute},
    {sector_change::kPortNumber, SectorRecord::kPortNumber, FieldType::kI16, 0, true, Encoding::kAbsolute},
    {46, 98, FieldType::kByteAsI16, 0, true, Encoding::kAbsolute},
    {sector_change::kForces, SectorRecord::kForceCount, FieldType::kI32, 0, true, Encoding::kAbsolute},
    {sector_change::kForcesOwner, SectorRecord::kForceOwner, FieldType::kI16, 0, true, Encoding::kAbsolute},
    {sector_change::kMinesA, SectorRecord::kMineCount1, FieldType::kByteAsI16, 0, true, Encoding::kAbsolute},
    {sector_change::kMinesB, SectorRecord::kMineCount2, FieldType::kByteAsI16, 0, true, Encoding::kAbsolute},
    {sector_change::kMinesOwner, SectorRecord::kMineOwner, FieldType::kI16, 0, true, Encoding::kAbsolute},
    {sector_change::kFlag, 115, FieldType::kByte, 0, true, Encoding::kConstant, sector_change::kFlagValue},
};

// Fields of ZMPORT.WHT (107 bytes) from ZMPORT.DAT (120 bytes).
inline constexpr ChangeField kPortChangeFields[] = {
    {port_change::kName, PortRecord::kName, FieldType::kBytes, 42, true, Encoding::kNewValue},
    {44, 42, FieldType::kBytes, 42, true, Encoding::kNewValue},
    {86, 84, FieldType::kByte, 0, true, Encoding::kMarked, 10},
    {87, 89, FieldType::kI16, 0, true, Encoding::kDifference},
    {89, 91, FieldType::kI16, 0, true, Encoding::kDifference},
    {91, 93, FieldType::kI16, 0, true, Encoding::kDifference},
    {93, 95, FieldType::kI16, 0, true, Encoding::kDifference},
    {95, 97, FieldType::kI16, 0, true, Encoding::kDifference},
    {97, 99, FieldType::kI16, 0, true, Encoding::kDifference},
    {99, 104, FieldType::kByte, 0, true, Encoding::kMarked, 20},
    {port_change::kInUse, PortRecord::kInUse, FieldType::kByte, 0, true, Encoding::kMarked, 2},
    {103, 85, FieldType::kI16, 0, false, Encoding::kZeroUnlessChanged},
    {105, 87, FieldType::kI16, 0, false, Encoding::kZeroUnlessChanged},
};

// Fields of ZMPLAN.WHT (174 bytes) from ZMPLAN.DAT (172 bytes): every game
// byte travels; from +121 on the change record is shifted by two.
inline constexpr ChangeField kPlanetChangeFields[] = {
    {planet_change::kName, PlanetRecord::kName, FieldType::kBytes, 42, true, Encoding::kNewValue},
    {44, 42, FieldType::kBytes, 42, true, Encoding::kNewValue},
    {86, 84, FieldType::kI16, 0, true, Encoding::kNewValue},
    {88, 86, FieldType::kI16, 0, true, Encoding::kNewValue},
    {90, 88, FieldType::kI32, 0, true, Encoding::kDifference},
    {94, 92, FieldType::kI32, 0, true, Encoding::kDifference},
    {98, 96, FieldType::kI32, 0, true, Encoding::kDifference},
    {102, 100, FieldType::kI32, 0, true, Encoding::kDifference},
    {106, 104, FieldType::kI32, 0, true, Encoding::kDifference},
    {110, 108, FieldType::kI32, 0, true, Encoding::kDifference},
    {114, 112, FieldType::kByte, 0, true, Encoding::kZeroKeptMarked, 101},
    {115, 113, FieldType::kByte, 0, true, Encoding::kZeroKeptMarked, 101},
    {116, 114, FieldType::kByte, 0, true, Encoding::kZeroKeptMarked, 101},
    {117, 115, FieldType::kByte, 0, true, Encoding::kZeroKeptMarked, 25},
    {118, 116, FieldType::kI32, 0, true, Encoding::kDifference},
    {122, 120, FieldType::kByte, 0, true, Encoding::kZeroKeptMarked, 20},
    {123, 121, FieldType::kI16, 0, true, Encoding::kZeroKeptMarked, 10000},
    {planet_change::kInUse, PlanetRecord::kInUse, FieldType::kByte, 0, true, Encoding::kOldValueMarked},
    {126, 124, FieldType::kI16, 0, true, Encoding::kZeroKeptMarked, 21},
    {128, 126, FieldType::kI16, 0, true, Encoding::kZeroKeptMarked, 1000},
    {130, 128, FieldType::kI16, 0, true, Encoding::kDifference},
    {132, 130, FieldType::kF64, 0, true, Encoding::kDifference},
    {140, 138, FieldType::kI16, 0, true, Encoding::kDifference},
    {142, 140, FieldType::kByte, 0, true, Encoding::kOldValueMarked},
    {143, 141, FieldType::kBytes, 31, true, Encoding::kNewValue},
};

// Fields of ZMCORP.WHT (106 bytes) from ZMCORP.DAT (110 bytes); game bytes
// +102..+107 neither count nor travel.
inline constexpr ChangeField kCorpChangeFields[] = {
    {corp_change::kName, CorpRecord::kName, FieldType::kBytes, 42, true, Encoding::kNewValue},
    {44, 42, FieldType::kBytes, 42, true, Encoding::kNewValue},
    {86, 84, FieldType::kBytes, 9, true, Encoding::kNewValue},
    {95, 93, FieldType::kBytes, 9, true, Encoding::kNewValue},
    {104, 108, FieldType::kI16, 0, true, Encoding::kDifference},
};

// How RecordNumber is set.
enum class NumberRule {
  kAlwaysN,      // users, sectors
  kZeroWhenFree, // ships, planets, corps: 0 when the baseline's marker byte is 0
  kNWhenInUse,   // ports: n only when the baseline's marker byte is exactly 1
};

// Everything the scan and the writer need to know about one kind.
struct ChangeKindInfo {
  ChangeKind kind;
  std::string_view change_file;   // as the writer compares it, upper case
  size_t game_record_length;
  size_t change_record_length;
  std::span<const ChangeField> fields;
  NumberRule number_rule;
  size_t marker_offset;           // baseline byte the number rule tests
  // The scan's screen.
  int row;
  std::string_view label;
  std::string_view progress;
};

inline constexpr ChangeKindInfo kChangeKinds[kChangeKindCount] = {
    {ChangeKind::kUser, "ZMUSER.WHT", kUserRecordLength, kUserChangeLength, kUserChangeFields,
     NumberRule::kAlwaysN, 0, 2, " Updateing User Records.", "Updateing User:"},
    {ChangeKind::kShip, "ZMSHIP.WHT", kShipRecordLength, kShipChangeLength, kShipChangeFields,
     NumberRule::kZeroWhenFree, ShipRecord::kInUse, 3, " Updateing Ship Records.", "Updateing Ship:"},
    {ChangeKind::kSector, "ZMSECT.WHT", kSectorRecordLength, kSectorChangeLength, kSectorChangeFields,
     NumberRule::kAlwaysN, 0, 4, " Updateing Sector Records.", "Updateing Sector:"},
    {ChangeKind::kPort, "ZMPORT.WHT", kPortRecordLength, kPortChangeLength, kPortChangeFields,
     NumberRule::kNWhenInUse, PortRecord::kInUse, 5, " Updateing Port Records.", "Updateing Port:"},
    {ChangeKind::kPlanet, "ZMPLAN.WHT", kPlanetRecordLength, kPlanetChangeLength, kPlanetChangeFields,
     NumberRule::kZeroWhenFree, PlanetRecord::kInUse, 6, " Updateing Planet Records.", "Updateing Planet:"},
    {ChangeKind::kCorp, "ZMCORP.WHT", kCorpRecordLength, kCorpChangeLength, kCorpChangeFields,
     NumberRule::kZeroWhenFree, CorpRecord::kInUse, 7, " Updateing Corp Records.", "Updateing Corp:"},
};

inline const ChangeKindInfo& KindInfo(ChangeKind kind) { return kChangeKinds[static_cast<int>(kind)]; }

}  // namespace kavro

#endif  // KAVRO_NODE_COLLECT_CHANGE_LAYOUT_H_
