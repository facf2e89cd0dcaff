// The change records of the .WHT files, which a node writes and the hub
// applies.
//
// A change file holds records of one kind packed from byte 0, no header and
// no end marker: record k (from 1) is bytes (k - 1) * L .. k * L - 1, where L
// is the kind's length (records.h). All little-endian. Every record starts
// with RecordNumber (int16 at +0): the entity of that number (entity n is
// record n + 1 of the game file), or 0 (kNewRecordNumber) for a thing that
// did not exist at the last exchange and takes a free slot at the hub. Only
// ships, ports, planets and corporations are ever sent with 0.
//
// What each field carries (a new value, a difference, a mark meaning
// "unchanged") is given field by field by the node's encoding tables
// (node/collect/change_layout.h); how the hub applies it, by its rule tables
// (hub/apply/kind_rules.cc). The maps below show every field; the constants
// name those that code refers to by name.
//
// ZMUSER.WHT, 120 bytes:
//   +0 int16 RecordNumber (always the user's own number)
//   +2 42 bytes Name (length byte, text)      +44 42 bytes SecondName
//   +86 int16 DayNumber   +88 int16   +90 int16 (difference)
//   +92 float64 (difference)   +100 +101 +102 bytes   +103 int16
//   +105 byte (2 = unchanged)   +106 byte   +107 byte InUse   +108 int16
//   +110 int32 (difference)   +114 int32 (difference)   +118 int16 ShipNumber
// ZMSHIP.WHT, 109 bytes:
//   +0 int16 RecordNumber   +2 46 bytes Name   +48 11 bytes
//   +59 byte InUse (2 = unchanged)   +60 +64 int32 (differences)
//   +68 +70 +72 +74 int16 (byte differences)   +76 +78 int16
//   +80 int16 OwnerUser   +82 byte   +83 byte (2 = unchanged)
//   +84 int16 (byte difference)   +86 byte (mark 2)   +87 byte (mark 5)
//   +88 +90 +92 int16 (byte differences)   +94 int16
//   +96 +98 int16 (byte differences)   +100 +102 +104 int16 (differences)
//   +106 int16   +108 byte (mark 2)
// ZMSECT.WHT, 61 bytes, every value the node's live one:
//   +0 int16 RecordNumber (the sector's number)   +2 42 bytes text
//   +44 int16 PortNumber   +46 int16 (a byte's value)
//   +48 int32 Forces   +52 int16 ForcesOwner
//   +54 int16 MinesA   +56 int16 MinesB   +58 int16 MinesOwner
//   +60 byte (always 3)
// ZMPORT.WHT, 107 bytes:
//   +0 int16 RecordNumber   +2 42 bytes Name   +44 42 bytes
//   +86 byte (mark 10)   +87 +89 +91 +93 +95 +97 int16 (differences)
//   +99 byte (mark 20)   +100 byte InUse (mark 2)
//   +101 int16 SectorNumber (the highest sector naming the port; 0 = none)
//   +103 int16 (0 = unchanged)   +105 int16 (0 = unchanged)
// ZMPLAN.WHT, 174 bytes:
//   +0 int16 RecordNumber   +2 42 bytes Name   +44 42 bytes
//   +86 +88 int16   +90 +94 +98 +102 +106 +110 int32 (differences)
//   +114 +115 +116 bytes (mark 101)   +117 byte (mark 25)
//   +118 int32 (difference)   +122 byte (mark 20)   +123 int16 (mark 10000)
//   +125 byte InUse   +126 int16 (mark 21)   +128 int16 (mark 1000)
//   +130 int16 (difference)   +132 float64 (difference)
//   +140 int16 (difference)   +142 byte   +143 31 bytes
// ZMCORP.WHT, 106 bytes:
//   +0 int16 RecordNumber   +2 42 bytes Name   +44 42 bytes
//   +86 9 bytes   +95 9 bytes   +104 int16 (difference)
#ifndef KAVRO_GAMEDATA_CHANGE_RECORDS_H_
#define KAVRO_GAMEDATA_CHANGE_RECORDS_H_

#include <cstddef>

#include "lib/gamedata/records.h"

namespace kavro {

constexpr size_t kChangeRecordNumber = 0;  // int16, every kind
constexpr size_t kChangeName = 2;  // length-prefixed name, every kind but the sector

namespace user_change {
constexpr size_t kName = 2;
constexpr size_t kNameWidth = 42;
constexpr size_t kSecondName = 44;  // travels, but is not compared
constexpr size_t kSecondNameWidth = 42;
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
constexpr size_t kTextWidth = 42;
constexpr size_t kPortNumber = 44;
constexpr size_t kCounter = 46;
constexpr size_t kForces = 48;
constexpr size_t kForcesOwner = 52;
constexpr size_t kMinesA = 54;
constexpr size_t kMinesB = 56;
constexpr size_t kMinesOwner = 58;
constexpr size_t kFlag = 60;
constexpr int kFlagValue = 3;  // what the node always sends there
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
}  // namespace planet_change

namespace corp_change {
constexpr size_t kName = 2;
constexpr size_t kNameWidth = 42;
}  // namespace corp_change

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_CHANGE_RECORDS_H_
