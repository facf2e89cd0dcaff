// The change records of the .WHT files: the one description of them that
// the node, which writes them, and the hub, which applies them, both read.
//
// A change file holds records of one kind packed from byte 0, no header and
// no end marker: record k (from 1) is bytes (k - 1) * L .. k * L - 1, where L
// is the kind's length (records.h). All little-endian. Every record starts
// with RecordNumber (int16 at +0): the entity of that number (entity n is
// record n + 1 of the game file), or 0 (kNewRecordNumber) for a thing that
// did not exist at the last exchange and takes a free slot at the hub. Only
// ships, ports, planets and corporations are ever sent with 0.
//
// Every other byte of a change record belongs to one row of its kind's table
// below. A row names the change field and the game-record field it stands
// for, how the node encodes the one from the live record and its baseline
// (the same record of the .RLL file), and what the hub does with it to its
// own game record: once for an entity that exists there, once for a new one
// placed into a free slot. Game bytes that no row names are neither sent nor
// touched.
//
// The node's encodings (the baseline value is the same field of the .RLL
// record; a field is unchanged when the two are equal):
//
//   kNewValue          the live value
//   kDifference        live - baseline in the field's width (wraps); 0 when
//                      unchanged, exactly 0.0 for a float64
//   kCharDifference    one game byte carried as int16: live byte - baseline
//                      byte, 0 when unchanged
//   kMarked            `mark` when unchanged, else the live value
//   kZeroKeptMarked    unchanged: `mark`, or 0 when the baseline is 0;
//                      changed: the live value
//   kOldValueMarked    `mark` when unchanged, else the baseline byte
//   kZeroUnlessChanged 0 when unchanged, else the live value
//   kAbsolute          the live value, no baseline taking part
//   kConstant          always the byte `mark`
//   kPortSector        the highest sector naming the port (0 = none), set
//                      by the node's port block
//   kNotCarried        no change field: a rule of the hub's game record alone
//
// The hub's rules ("the change value" is the change field, "the host" the
// game field of the hub's record):
//
//   kCopy                the change value (a text all its bytes)
//   kAdd                 host + change in the host's width (wraps); float64
//                        in double precision
//   kCharAdd             AddToCharCounter(change, host byte): 0..250
//   kCharAddCapped       kCharAdd, then at most `value`
//   kCopyUnlessMark      the change value unless it equals `mark`
//   kZeroOnMark          the byte 0 when the change byte is `mark`, else it
//   kOneOnMarkElseCopy   1 when the change value is `mark`, else it
//   kLarger              the change value when greater (signed int16)
//   kSet                 the constant `value`
//   kByteOfValue         the byte whose code is the change int16 (0..255,
//                        else failure code 5)
//   kCopyNonNegative     the change value, 0 when below zero
//   kCopyUnlessFirstZero a text copied whole unless its first byte is 0
//   kDefaultWhenZero     host only: a host byte of 0 becomes `value`
//   kIgnored             nothing
//   kMerged              taken by the merge of the sector's forces and mines
//   kPlacement           the new port is entered into that sector
//
// An existing entity's rows are applied phase by phase: a user's copies,
// then its marked bytes, then its sums, each under a step of its own; a
// sector's rows before its forces and mines merge, then those after it.
#ifndef KAVRO_GAMEDATA_CHANGE_RECORDS_H_
#define KAVRO_GAMEDATA_CHANGE_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/gamedata/records.h"

namespace kavro {

inline constexpr std::string_view kUserChangeFile = "ZMUSER.WHT";
inline constexpr std::string_view kShipChangeFile = "ZMSHIP.WHT";
inline constexpr std::string_view kSectorChangeFile = "ZMSECT.WHT";
inline constexpr std::string_view kPortChangeFile = "ZMPORT.WHT";
inline constexpr std::string_view kPlanetChangeFile = "ZMPLAN.WHT";
inline constexpr std::string_view kCorpChangeFile = "ZMCORP.WHT";

constexpr size_t kChangeRecordNumber = 0;  // int16, every kind
constexpr size_t kChangeName = 2;  // length-prefixed name, every kind but the sector

enum class FieldType : uint8_t {
  kBytes,      // `width` bytes on both sides
  kByte,       // one byte on both sides
  kByteAsI16,  // one game byte, carried as an int16 of its value
  kI16,
  kI32,
  kF64,
};

enum class Encoding : uint8_t {
  kNewValue,
  kDifference,
  kCharDifference,
  kMarked,
  kZeroKeptMarked,
  kOldValueMarked,
  kZeroUnlessChanged,
  kAbsolute,
  kConstant,
  kPortSector,
  kNotCarried,
};

enum class ApplyRule : uint8_t {
  kCopy,
  kAdd,
  kCharAdd,
  kCharAddCapped,
  kCopyUnlessMark,
  kZeroOnMark,
  kOneOnMarkElseCopy,
  kLarger,
  kSet,
  kByteOfValue,
  kCopyNonNegative,
  kCopyUnlessFirstZero,
  kDefaultWhenZero,
  kIgnored,
  kMerged,
  kPlacement,
};

enum class Phase : uint8_t {
  kMain,        // every kind: its one phase; users: the copies; sectors: before the merge
  kMarks,       // users: the marked bytes
  kSums,        // users: the sums and the day number
  kAfterMerge,  // sectors
};

// The offset of a side on which a row has no field: the hub's own rules
// for its game record, and the port's sector, which is no field of the port.
constexpr uint16_t kNoField = UINT16_MAX;

// Small members keep a whole table in a few cache lines: both programs walk
// it for every record.
struct ChangeField {
  uint16_t change_offset;
  uint16_t game_offset;
  FieldType type;
  uint16_t width;     // kBytes only
  bool compared;      // a difference here alone makes the node send the entity
  Encoding encoding;  // the node's
  int32_t mark;       // the change value meaning "unchanged", on both sides
  ApplyRule update;   // the hub's, for an existing entity
  ApplyRule create;   // the hub's, for a new entity in a free slot
  int32_t value = 0;  // kSet's constant, kCharAddCapped's cap, kDefaultWhenZero's byte
  Phase phase = Phase::kMain;
};

// The bytes a field takes in the change record and in the game record.
constexpr size_t ChangeWidth(const ChangeField& f) {
  switch (f.type) {
    case FieldType::kBytes: return f.width;
    case FieldType::kByte: return 1;
    case FieldType::kByteAsI16: return 2;
    case FieldType::kI16: return 2;
    case FieldType::kI32: return 4;
    case FieldType::kF64: return 8;
  }
  return 0;
}
constexpr size_t GameWidth(const ChangeField& f) {
  return f.type == FieldType::kByteAsI16 ? 1 : ChangeWidth(f);
}

// Fields that code names; the tables hold the rest.
namespace user_change {
constexpr size_t kName = 2;
constexpr size_t kNameWidth = 42;
constexpr size_t kSecondName = 44;
constexpr size_t kDayNumber = 86;
constexpr size_t kInUse = 107;
constexpr size_t kShipNumber = 118;
}  // namespace user_change

namespace ship_change {
constexpr size_t kName = 2;
constexpr size_t kNameWidth = 46;
constexpr size_t kInUse = 59;
constexpr size_t kOwnerUser = 80;
}  // namespace ship_change

namespace sector_change {
constexpr size_t kText = 2;
constexpr size_t kPortNumber = 44;
constexpr size_t kCounter = 46;
constexpr size_t kForces = 48;
constexpr size_t kForcesOwner = 52;
constexpr size_t kMinesA = 54;
constexpr size_t kMinesB = 56;
constexpr size_t kMinesOwner = 58;
constexpr size_t kFlag = 60;
}  // namespace sector_change

namespace port_change {
constexpr size_t kName = 2;
constexpr size_t kNameWidth = 42;
constexpr size_t kInUse = 100;
constexpr size_t kSectorNumber = 101;
}  // namespace port_change

namespace planet_change {
constexpr size_t kName = 2;
constexpr size_t kNameWidth = 42;
constexpr size_t kInUse = 125;
constexpr size_t kShownFirst = 128;   // the hub prints it for a new planet
constexpr size_t kShownSecond = 123;  // and this after it
}  // namespace planet_change

namespace corp_change {
constexpr size_t kName = 2;
constexpr size_t kNameWidth = 42;
}  // namespace corp_change

namespace change_tables {

using enum FieldType;
using enum Encoding;
using enum ApplyRule;
using enum Phase;
constexpr bool kYes = true;  // compared
constexpr bool kNo = false;

// Columns: change offset, game offset, type, width, compared, node encoding,
// mark, hub rule for an existing entity, for a new one, value, phase.

// ZMUSER.WHT (120 bytes) from ZMUSER.DAT (1426 bytes).
inline constexpr ChangeField kUser[] = {
    {user_change::kName, UserRecord::kName, kBytes, 42, kYes, kNewValue, 0, kCopy, kCopy},
    {user_change::kSecondName, UserRecord::kSecondName, kBytes, 42, kNo, kNewValue, 0, kCopy, kCopy},
    {user_change::kDayNumber, UserRecord::kDayNumber, kI16, 0, kYes, kNewValue, 0, kLarger, kLarger, 0, kSums},
    {88, 86, kI16, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {90, 88, kI16, 0, kYes, kDifference, 0, kAdd, kCopy, 0, kSums},
    {92, 1363, kF64, 0, kYes, kDifference, 0, kAdd, kCopy, 0, kSums},
    {100, 1397, kByte, 0, kYes, kNewValue, 0, kIgnored, kCopy},
    {101, 1398, kByte, 0, kYes, kNewValue, 0, kIgnored, kCopy},
    {102, 1399, kByte, 0, kYes, kNewValue, 0, kIgnored, kCopy},
    {103, 1401, kI16, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {105, 1403, kByte, 0, kYes, kMarked, 2, kCopyUnlessMark, kCopyUnlessMark, 0, kMarks},
    {106, 1404, kByte, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {user_change::kInUse, UserRecord::kInUse, kByte, 0, kYes, kNewValue, 0, kCopy, kCopy, 0, kMarks},
    {108, 1406, kI16, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {110, 1410, kI32, 0, kYes, kDifference, 0, kAdd, kCopy, 0, kSums},
    {114, 1414, kI32, 0, kYes, kDifference, 0, kAdd, kCopy, 0, kSums},
    {user_change::kShipNumber, UserRecord::kShipNumber, kI16, 0, kYes, kNewValue, 0, kCopy, kCopy},
};

// ZMSHIP.WHT (109 bytes) from ZMSHIP.DAT (156 bytes).
inline constexpr ChangeField kShip[] = {
    {ship_change::kName, ShipRecord::kName, kBytes, 46, kYes, kNewValue, 0, kCopy, kCopy},
    {48, 77, kBytes, 11, kNo, kNewValue, 0, kCopy, kCopy},
    {ship_change::kInUse, ShipRecord::kInUse, kByte, 0, kYes, kMarked, 2, kCopyUnlessMark, kSet, 1},
    {60, 89, kI32, 0, kYes, kDifference, 0, kAdd, kCopy},
    {64, 93, kI32, 0, kYes, kDifference, 0, kAdd, kCopy},
    {68, 97, kByteAsI16, 0, kYes, kCharDifference, 0, kCharAdd, kByteOfValue},
    {70, 98, kByteAsI16, 0, kNo, kCharDifference, 0, kIgnored, kByteOfValue},
    {72, 99, kByteAsI16, 0, kNo, kCharDifference, 0, kIgnored, kByteOfValue},
    {74, 100, kByteAsI16, 0, kNo, kCharDifference, 0, kIgnored, kByteOfValue},
    {76, 102, kI16, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {78, 104, kI16, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {ship_change::kOwnerUser, ShipRecord::kOwnerUser, kI16, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {82, 112, kByte, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {83, 114, kByte, 0, kYes, kMarked, 2, kCopyUnlessMark, kZeroOnMark},
    {84, 115, kByteAsI16, 0, kYes, kCharDifference, 0, kCharAdd, kByteOfValue},
    {86, 116, kByte, 0, kYes, kMarked, 2, kCopyUnlessMark, kZeroOnMark},
    {87, 117, kByte, 0, kYes, kMarked, 5, kCopyUnlessMark, kZeroOnMark},
    {88, 118, kByteAsI16, 0, kYes, kCharDifference, 0, kCharAdd, kByteOfValue},
    {90, 119, kByteAsI16, 0, kYes, kCharDifference, 0, kCharAdd, kByteOfValue},
    {92, 120, kByteAsI16, 0, kYes, kCharDifference, 0, kCharAdd, kByteOfValue},
    {94, 129, kI16, 0, kNo, kDifference, 0, kIgnored, kCopy},
    {96, 131, kByteAsI16, 0, kYes, kCharDifference, 0, kCharAdd, kByteOfValue},
    {98, 132, kByteAsI16, 0, kYes, kCharDifference, 0, kCharAdd, kByteOfValue},
    {100, 133, kI16, 0, kYes, kDifference, 0, kAdd, kCopy},
    {102, 135, kI16, 0, kYes, kDifference, 0, kAdd, kCopy},
    {104, 137, kI16, 0, kYes, kDifference, 0, kAdd, kCopy},
    {106, 142, kI16, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {108, 152, kByte, 0, kYes, kMarked, 2, kCopyUnlessMark, kZeroOnMark},
};

// ZMSECT.WHT (61 bytes) from ZMSECT.DAT (128 bytes). The node sends the
// live values without reading the baseline, and +60 always as 3; sectors
// are never new at the hub.
inline constexpr ChangeField kSector[] = {
    {sector_change::kText, 42, kBytes, 42, kYes, kAbsolute, 0, kCopyUnlessFirstZero, kIgnored},
    {sector_change::kPortNumber, SectorRecord::kPortNumber, kI16, 0, kYes, kAbsolute, 0, kCopy, kIgnored, 0,
     kAfterMerge},
    {sector_change::kCounter, 98, kByteAsI16, 0, kYes, kAbsolute, 0, kCharAddCapped, kIgnored, 100},
    {sector_change::kForces, SectorRecord::kForceCount, kI32, 0, kYes, kAbsolute, 0, kMerged, kIgnored},
    {sector_change::kForcesOwner, SectorRecord::kForceOwner, kI16, 0, kYes, kAbsolute, 0, kMerged, kIgnored},
    {sector_change::kMinesA, SectorRecord::kMineCount1, kByteAsI16, 0, kYes, kAbsolute, 0, kMerged, kIgnored},
    {sector_change::kMinesB, SectorRecord::kMineCount2, kByteAsI16, 0, kYes, kAbsolute, 0, kMerged, kIgnored},
    {sector_change::kMinesOwner, SectorRecord::kMineOwner, kI16, 0, kYes, kAbsolute, 0, kMerged, kIgnored},
    {sector_change::kFlag, 115, kByte, 0, kYes, kConstant, 3, kCopyUnlessMark, kIgnored, 0, kAfterMerge},
};

// ZMPORT.WHT (107 bytes) from ZMPORT.DAT (120 bytes). The last three rows
// are the hub's alone: an existing port's bytes +101..+103 of 0 get a default.
inline constexpr ChangeField kPort[] = {
    {port_change::kName, PortRecord::kName, kBytes, 42, kYes, kNewValue, 0, kCopy, kCopy},
    {44, 42, kBytes, 42, kYes, kNewValue, 0, kCopy, kCopy},
    {86, 84, kByte, 0, kYes, kMarked, 10, kCopyUnlessMark, kCopyUnlessMark},
    {87, 89, kI16, 0, kYes, kDifference, 0, kAdd, kAdd},
    {89, 91, kI16, 0, kYes, kDifference, 0, kAdd, kAdd},
    {91, 93, kI16, 0, kYes, kDifference, 0, kAdd, kAdd},
    {93, 95, kI16, 0, kYes, kDifference, 0, kAdd, kAdd},
    {95, 97, kI16, 0, kYes, kDifference, 0, kAdd, kAdd},
    {97, 99, kI16, 0, kYes, kDifference, 0, kAdd, kAdd},
    {99, 104, kByte, 0, kYes, kMarked, 20, kCopyUnlessMark, kCopyUnlessMark},
    {port_change::kInUse, PortRecord::kInUse, kByte, 0, kYes, kMarked, 2, kCopyUnlessMark, kCopyUnlessMark},
    {port_change::kSectorNumber, kNoField, kI16, 0, kNo, kPortSector, 0, kIgnored, kPlacement},
    {103, 85, kI16, 0, kNo, kZeroUnlessChanged, 0, kCopyUnlessMark, kIgnored},
    {105, 87, kI16, 0, kNo, kZeroUnlessChanged, 0, kCopyUnlessMark, kIgnored},
    {kNoField, 101, kByte, 0, kNo, kNotCarried, 0, kDefaultWhenZero, kIgnored, 169},
    {kNoField, 102, kByte, 0, kNo, kNotCarried, 0, kDefaultWhenZero, kIgnored, 58},
    {kNoField, 103, kByte, 0, kNo, kNotCarried, 0, kDefaultWhenZero, kIgnored, 52},
};

// ZMPLAN.WHT (174 bytes) from ZMPLAN.DAT (172 bytes): every game byte
// travels; from +121 on the change record is shifted by two.
inline constexpr ChangeField kPlanet[] = {
    {planet_change::kName, PlanetRecord::kName, kBytes, 42, kYes, kNewValue, 0, kCopy, kCopy},
    {44, 42, kBytes, 42, kYes, kNewValue, 0, kCopy, kCopy},
    {86, 84, kI16, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {88, 86, kI16, 0, kYes, kNewValue, 0, kCopy, kCopy},
    {90, 88, kI32, 0, kYes, kDifference, 0, kAdd, kCopyNonNegative},
    {94, 92, kI32, 0, kYes, kDifference, 0, kAdd, kCopyNonNegative},
    {98, 96, kI32, 0, kYes, kDifference, 0, kAdd, kCopyNonNegative},
    {102, 100, kI32, 0, kYes, kDifference, 0, kAdd, kCopyNonNegative},
    {106, 104, kI32, 0, kYes, kDifference, 0, kAdd, kCopyNonNegative},
    {110, 108, kI32, 0, kYes, kDifference, 0, kAdd, kCopyNonNegative},
    {114, 112, kByte, 0, kYes, kZeroKeptMarked, 101, kCopyUnlessMark, kSet, 0},
    {115, 113, kByte, 0, kYes, kZeroKeptMarked, 101, kCopyUnlessMark, kSet, 0},
    {116, 114, kByte, 0, kYes, kZeroKeptMarked, 101, kCopyUnlessMark, kSet, 0},
    {117, 115, kByte, 0, kYes, kZeroKeptMarked, 25, kCopyUnlessMark, kCopyUnlessMark},
    {118, 116, kI32, 0, kYes, kDifference, 0, kAdd, kCopyNonNegative},
    {122, 120, kByte, 0, kYes, kZeroKeptMarked, 20, kCopyUnlessMark, kSet, 1},
    {123, 121, kI16, 0, kYes, kZeroKeptMarked, 10000, kCopyUnlessMark, kCopyUnlessMark},
    {planet_change::kInUse, PlanetRecord::kInUse, kByte, 0, kYes, kOldValueMarked, 2, kIgnored, kSet, 1},
    {126, 124, kI16, 0, kYes, kZeroKeptMarked, 21, kCopyUnlessMark, kOneOnMarkElseCopy},
    {128, 126, kI16, 0, kYes, kZeroKeptMarked, 1000, kCopyUnlessMark, kCopyUnlessMark},
    {130, 128, kI16, 0, kYes, kDifference, 0, kAdd, kCopyNonNegative},
    {132, 130, kF64, 0, kYes, kDifference, 0, kAdd, kCopyNonNegative},
    {140, 138, kI16, 0, kYes, kDifference, 0, kAdd, kCopyNonNegative},
    {142, 140, kByte, 0, kYes, kOldValueMarked, 2, kIgnored, kSet, 0},
    {143, 141, kBytes, 31, kYes, kNewValue, 0, kCopy, kCopy},
};

// ZMCORP.WHT (106 bytes) from ZMCORP.DAT (110 bytes); game bytes +102..+107
// neither count nor travel.
inline constexpr ChangeField kCorp[] = {
    {corp_change::kName, CorpRecord::kName, kBytes, 42, kYes, kNewValue, 0, kCopy, kCopy},
    {44, 42, kBytes, 42, kYes, kNewValue, 0, kCopy, kCopy},
    {86, 84, kBytes, 9, kYes, kNewValue, 0, kCopy, kCopy},
    {95, 93, kBytes, 9, kYes, kNewValue, 0, kCopy, kCopy},
    {104, 108, kI16, 0, kYes, kDifference, 0, kAdd, kSet, 0},
};

}  // namespace change_tables

inline constexpr std::span<const ChangeField> kUserChangeFields{change_tables::kUser};
inline constexpr std::span<const ChangeField> kShipChangeFields{change_tables::kShip};
inline constexpr std::span<const ChangeField> kSectorChangeFields{change_tables::kSector};
inline constexpr std::span<const ChangeField> kPortChangeFields{change_tables::kPort};
inline constexpr std::span<const ChangeField> kPlanetChangeFields{change_tables::kPlanet};
inline constexpr std::span<const ChangeField> kCorpChangeFields{change_tables::kCorp};

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_CHANGE_RECORDS_H_
