/*
 * Holds the constant tables that say how each field of a change record is merged into the hub's
 * game record. A row gives the offset in the change, the offset in the game record, the width, the
 * rule, the rule's argument and, for byte runs, the length. Amounts arrive as differences and some
 * settings as an "unchanged" mark, so the tables for existing entities add and skip, while those
 * for new users, ships and planets copy the amounts instead. Other files reach the rows only
 * through the spans at the end. The tables keep no state, so a sum applied twice counts twice.
 */
#include "hub/apply/kind_rules.h"

#include "hub/apply/change_layout.h"
#include "lib/gamedata/records.h"

namespace kavro {

namespace {

using W = FieldWidth;
using R = ApplyRule;

// The whole text field, a length byte and up to 41 characters, so a copy also replaces what is
// left over from a longer old name.
constexpr size_t kTextWidth = 42;
constexpr size_t kShipNameWidth = 46;

// Marks that mean "unchanged" in a marked byte or word.
constexpr int kMark2 = 2;
// A change cannot carry its mark as a real value: a sector flag sent as 3 leaves the hub's own. A
// mark altered here but not where the changes are written would let "unchanged" through as data.
constexpr int kMark3 = 3;
constexpr int kMark5 = 5;
constexpr int kMark10 = 10;
constexpr int kMark20 = 20;
constexpr int kMark21 = 21;
constexpr int kMark25 = 25;
// Guards the three planet bytes at 112 to 114, for existing planets only; a new planet starts them
// at 0 whatever the change holds.
constexpr int kMark101 = 101;
constexpr int kMark1000 = 1000;
// Like 1000, this mark does not fit in a byte, so its rows must stay W::kI16.
constexpr int kMark10000 = 10000;
// Bound for the summed sector byte at 98, well inside the 0 to 255 a byte can hold.
constexpr int kSectorCounterCap = 100;

// Bytes an existing port gets when they hold 0.
constexpr int kPortDefault101 = 169;
// The rows that use these three defaults give change offset 0 as a filler: the test and the result
// concern the hub's own byte, and nothing is taken from the change.
constexpr int kPortDefault102 = 58;
constexpr int kPortDefault103 = 52;

// Users: change offset, UserRecord offset.
constexpr FieldRule kUserCopies[] = {
    {user_change::kName, UserRecord::kName, W::kBytes, R::kCopy, 0, kTextWidth},
    {user_change::kSecondName, UserRecord::kSecondName, W::kBytes, R::kCopy, 0, kTextWidth},
    {88, 86, W::kI16, R::kCopy},
    {100, 1397, W::kByte, R::kIgnored},
    {101, 1398, W::kByte, R::kIgnored},
    {102, 1399, W::kByte, R::kIgnored},
    {103, 1401, W::kI16, R::kCopy},
    {106, 1404, W::kByte, R::kCopy},
    {108, 1406, W::kI16, R::kCopy},
    {user_change::kShipNumber, UserRecord::kShipNumber, W::kI16, R::kCopy},
};
// Only the byte at 1403 is checked against a mark. The in-use byte is copied as it comes, so a 0
// in the change clears it at the hub.
constexpr FieldRule kUserMarks[] = {
    {105, 1403, W::kByte, R::kCopyUnlessMark, kMark2},
    {user_change::kInUse, UserRecord::kInUse, W::kByte, R::kCopy},
};
// The amounts are differences: a hub value of 10 and a change of 15 give 25. They must not be
// turned into copies, which would lose what the hub gained meanwhile. The day number is no amount;
// the larger one stays, so 3276 from a node does not set back a hub's 3347.
constexpr FieldRule kUserSums[] = {
    {90, 88, W::kI16, R::kAdd},
    {92, 1363, W::kF64, R::kAdd},
    {110, 1410, W::kI32, R::kAdd},
    {114, 1414, W::kI32, R::kAdd},
    {user_change::kDayNumber, UserRecord::kDayNumber, W::kI16, R::kLarger},
};
// Covers the same 17 fields as the three update tables together, so a field added there needs a
// row here too. The sums become copies, and the bytes at 1397 to 1399, ignored for an existing
// user, are filled from the change.
constexpr FieldRule kUserNew[] = {
    {user_change::kName, UserRecord::kName, W::kBytes, R::kCopy, 0, kTextWidth},
    {user_change::kSecondName, UserRecord::kSecondName, W::kBytes, R::kCopy, 0, kTextWidth},
    {user_change::kDayNumber, UserRecord::kDayNumber, W::kI16, R::kLarger},
    {88, 86, W::kI16, R::kCopy},
    {90, 88, W::kI16, R::kCopy},
    {92, 1363, W::kF64, R::kCopy},
    {100, 1397, W::kByte, R::kCopy},
    {101, 1398, W::kByte, R::kCopy},
    {102, 1399, W::kByte, R::kCopy},
    {103, 1401, W::kI16, R::kCopy},
    {105, 1403, W::kByte, R::kCopyUnlessMark, kMark2},
    {106, 1404, W::kByte, R::kCopy},
    {user_change::kInUse, UserRecord::kInUse, W::kByte, R::kCopy},
    {108, 1406, W::kI16, R::kCopy},
    {110, 1410, W::kI32, R::kCopy},
    {114, 1414, W::kI32, R::kCopy},
    {user_change::kShipNumber, UserRecord::kShipNumber, W::kI16, R::kCopy},
};

// Ships: change offset, ShipRecord offset.
constexpr FieldRule kShipUpdate[] = {
    {ship_change::kName, ShipRecord::kName, W::kBytes, R::kCopy, 0, kShipNameWidth},
    {48, 77, W::kBytes, R::kCopy, 0, 11},
    {ship_change::kInUse, ShipRecord::kInUse, W::kByte, R::kCopyUnlessMark, kMark2},
    {60, 89, W::kI32, R::kAdd},
    {64, 93, W::kI32, R::kAdd},
    {68, 97, W::kI16ToByte, R::kCharAdd},
    {70, 98, W::kI16ToByte, R::kIgnored},
    {72, 99, W::kI16ToByte, R::kIgnored},
    {74, 100, W::kI16ToByte, R::kIgnored},
    {76, 102, W::kI16, R::kCopy},
    {78, 104, W::kI16, R::kCopy},
    {ship_change::kOwnerUser, ShipRecord::kOwnerUser, W::kI16, R::kCopy},
    {82, 112, W::kByte, R::kCopy},
    {83, 114, W::kByte, R::kCopyUnlessMark, kMark2},
    {84, 115, W::kI16ToByte, R::kCharAdd},
    {86, 116, W::kByte, R::kCopyUnlessMark, kMark2},
    {87, 117, W::kByte, R::kCopyUnlessMark, kMark5},
    {88, 118, W::kI16ToByte, R::kCharAdd},
    {90, 119, W::kI16ToByte, R::kCharAdd},
    {92, 120, W::kI16ToByte, R::kCharAdd},
    {94, 129, W::kI16, R::kIgnored},
    {96, 131, W::kI16ToByte, R::kCharAdd},
    {98, 132, W::kI16ToByte, R::kCharAdd},
    {100, 133, W::kI16, R::kAdd},
    {102, 135, W::kI16, R::kAdd},
    {104, 137, W::kI16, R::kAdd},
    {106, 142, W::kI16, R::kCopy},
    {108, 152, W::kByte, R::kCopyUnlessMark, kMark2},
};
// Same fields as kShipUpdate, with starting values. In-use is set to 1 whatever the change says,
// sums become copies, and the fields ignored in an update (98 to 100 and 129) are filled. A mark
// has no old value to keep here, so it is stored as 0: a 2 at change offset 83 gives 0 at 114. A
// word of 30 at 68 becomes the byte 30 at 97.
constexpr FieldRule kShipNew[] = {
    {ship_change::kName, ShipRecord::kName, W::kBytes, R::kCopy, 0, kShipNameWidth},
    {48, 77, W::kBytes, R::kCopy, 0, 11},
    {ship_change::kInUse, ShipRecord::kInUse, W::kByte, R::kSet, 1},
    {60, 89, W::kI32, R::kCopy},
    {64, 93, W::kI32, R::kCopy},
    {68, 97, W::kI16ToByte, R::kByteOfValue},
    {70, 98, W::kI16ToByte, R::kByteOfValue},
    {72, 99, W::kI16ToByte, R::kByteOfValue},
    {74, 100, W::kI16ToByte, R::kByteOfValue},
    {76, 102, W::kI16, R::kCopy},
    {78, 104, W::kI16, R::kCopy},
    {ship_change::kOwnerUser, ShipRecord::kOwnerUser, W::kI16, R::kCopy},
    {82, 112, W::kByte, R::kCopy},
    {83, 114, W::kByte, R::kZeroOnMark, kMark2},
    {84, 115, W::kI16ToByte, R::kByteOfValue},
    {86, 116, W::kByte, R::kZeroOnMark, kMark2},
    {87, 117, W::kByte, R::kZeroOnMark, kMark5},
    {88, 118, W::kI16ToByte, R::kByteOfValue},
    {90, 119, W::kI16ToByte, R::kByteOfValue},
    {92, 120, W::kI16ToByte, R::kByteOfValue},
    {94, 129, W::kI16, R::kCopy},
    {96, 131, W::kI16ToByte, R::kByteOfValue},
    {98, 132, W::kI16ToByte, R::kByteOfValue},
    {100, 133, W::kI16, R::kCopy},
    {102, 135, W::kI16, R::kCopy},
    {104, 137, W::kI16, R::kCopy},
    {106, 142, W::kI16, R::kCopy},
    {108, 152, W::kByte, R::kZeroOnMark, kMark2},
};

// Sectors: change offset, SectorRecord offset.
constexpr FieldRule kSectorBefore[] = {
    {sector_change::kText, 42, W::kBytes, R::kCopyUnlessFirstZero, 0, sector_change::kTextWidth},
    {sector_change::kCounter, 98, W::kI16ToByte, R::kCharAddCapped, kSectorCounterCap},
};
// Sectors have no table for new entities; both parts work on an existing record. The port number
// has no mark, so the change has to carry the right number even when it did not alter.
constexpr FieldRule kSectorAfter[] = {
    {sector_change::kFlag, 115, W::kByte, R::kCopyUnlessMark, kMark3},
    {sector_change::kPortNumber, SectorRecord::kPortNumber, W::kI16, R::kCopy},
};

// Ports: change offset, PortRecord offset.
constexpr FieldRule kPortUpdate[] = {
    {port_change::kName, PortRecord::kName, W::kBytes, R::kCopy, 0, kTextWidth},
    {44, 42, W::kBytes, R::kCopy, 0, kTextWidth},
    {103, 85, W::kI16, R::kCopyUnlessMark, 0},
    {105, 87, W::kI16, R::kCopyUnlessMark, 0},
    {86, 84, W::kByte, R::kCopyUnlessMark, kMark10},
    {87, 89, W::kI16, R::kAdd},
    {89, 91, W::kI16, R::kAdd},
    {91, 93, W::kI16, R::kAdd},
    {93, 95, W::kI16, R::kAdd},
    {95, 97, W::kI16, R::kAdd},
    {97, 99, W::kI16, R::kAdd},
    {99, 104, W::kByte, R::kCopyUnlessMark, kMark20},
    {port_change::kInUse, PortRecord::kInUse, W::kByte, R::kCopyUnlessMark, kMark2},
    {0, 101, W::kByte, R::kDefaultWhenZero, kPortDefault101},
    {0, 102, W::kByte, R::kDefaultWhenZero, kPortDefault102},
    {0, 103, W::kByte, R::kDefaultWhenZero, kPortDefault103},
};
// kPortUpdate without five rows: the words at 85 and 87 and the three defaulted bytes at 101 to
// 103, which these rules therefore leave as they are.
constexpr FieldRule kPortNew[] = {
    {port_change::kName, PortRecord::kName, W::kBytes, R::kCopy, 0, kTextWidth},
    {44, 42, W::kBytes, R::kCopy, 0, kTextWidth},
    {86, 84, W::kByte, R::kCopyUnlessMark, kMark10},
    {87, 89, W::kI16, R::kAdd},
    {89, 91, W::kI16, R::kAdd},
    {91, 93, W::kI16, R::kAdd},
    {93, 95, W::kI16, R::kAdd},
    {95, 97, W::kI16, R::kAdd},
    {97, 99, W::kI16, R::kAdd},
    {99, 104, W::kByte, R::kCopyUnlessMark, kMark20},
    {port_change::kInUse, PortRecord::kInUse, W::kByte, R::kCopyUnlessMark, kMark2},
};

// Planets: change offset, PlanetRecord offset.
constexpr FieldRule kPlanetUpdate[] = {
    {planet_change::kName, PlanetRecord::kName, W::kBytes, R::kCopy, 0, kTextWidth},
    {44, 42, W::kBytes, R::kCopy, 0, kTextWidth},
    {86, 84, W::kI16, R::kCopy},
    {88, 86, W::kI16, R::kCopy},
    {90, 88, W::kI32, R::kAdd},
    {94, 92, W::kI32, R::kAdd},
    {98, 96, W::kI32, R::kAdd},
    {102, 100, W::kI32, R::kAdd},
    {106, 104, W::kI32, R::kAdd},
    {110, 108, W::kI32, R::kAdd},
    {114, 112, W::kByte, R::kCopyUnlessMark, kMark101},
    {115, 113, W::kByte, R::kCopyUnlessMark, kMark101},
    {116, 114, W::kByte, R::kCopyUnlessMark, kMark101},
    {117, 115, W::kByte, R::kCopyUnlessMark, kMark25},
    {118, 116, W::kI32, R::kAdd},
    {122, 120, W::kByte, R::kCopyUnlessMark, kMark20},
    {123, 121, W::kI16, R::kCopyUnlessMark, kMark10000},
    {125, PlanetRecord::kInUse, W::kByte, R::kIgnored},
    {126, 124, W::kI16, R::kCopyUnlessMark, kMark21},
    {128, 126, W::kI16, R::kCopyUnlessMark, kMark1000},
    {130, 128, W::kI16, R::kAdd},
    {132, 130, W::kF64, R::kAdd},
    {140, 138, W::kI16, R::kAdd},
    {142, 140, W::kByte, R::kIgnored},
    {143, 141, W::kBytes, R::kCopy, 0, 31},
};
// Amounts that kPlanetUpdate adds are taken here through kCopyNonNegative, since a difference may
// be below zero. The bytes at 112 to 114, 120, 123 and 140 get fixed values and ignore the change.
// The word at 124 turns the mark 21 into 1, while a 7 stays 7.
constexpr FieldRule kPlanetNew[] = {
    {planet_change::kName, PlanetRecord::kName, W::kBytes, R::kCopy, 0, kTextWidth},
    {44, 42, W::kBytes, R::kCopy, 0, kTextWidth},
    {86, 84, W::kI16, R::kCopy},
    {88, 86, W::kI16, R::kCopy},
    {90, 88, W::kI32, R::kCopyNonNegative},
    {94, 92, W::kI32, R::kCopyNonNegative},
    {98, 96, W::kI32, R::kCopyNonNegative},
    {102, 100, W::kI32, R::kCopyNonNegative},
    {106, 104, W::kI32, R::kCopyNonNegative},
    {110, 108, W::kI32, R::kCopyNonNegative},
    {114, 112, W::kByte, R::kSet, 0},
    {115, 113, W::kByte, R::kSet, 0},
    {116, 114, W::kByte, R::kSet, 0},
    {117, 115, W::kByte, R::kCopyUnlessMark, kMark25},
    {118, 116, W::kI32, R::kCopyNonNegative},
    {122, 120, W::kByte, R::kSet, 1},
    {123, 121, W::kI16, R::kCopyUnlessMark, kMark10000},
    {125, PlanetRecord::kInUse, W::kByte, R::kSet, 1},
    {126, 124, W::kI16, R::kOneOnMarkElseCopy, kMark21},
    {128, 126, W::kI16, R::kCopyUnlessMark, kMark1000},
    {130, 128, W::kI16, R::kCopyNonNegative},
    {132, 130, W::kF64, R::kCopyNonNegative},
    {140, 138, W::kI16, R::kCopyNonNegative},
    {142, 140, W::kByte, R::kSet, 0},
    {143, 141, W::kBytes, R::kCopy, 0, 31},
};

// Corporations: change offset, CorpRecord offset.
constexpr FieldRule kCorpUpdate[] = {
    {corp_change::kName, CorpRecord::kName, W::kBytes, R::kCopy, 0, kTextWidth},
    {44, 42, W::kBytes, R::kCopy, 0, kTextWidth},
    {86, 84, W::kBytes, R::kCopy, 0, 9},
    {95, 93, W::kBytes, R::kCopy, 0, 9},
    {104, 108, W::kI16, R::kAdd},
};
// The word at 108 starts at 0 instead of taking the change's amount. There is no in-use row: a
// corporation's slot counts as taken once it has a name.
constexpr FieldRule kCorpNew[] = {
    {corp_change::kName, CorpRecord::kName, W::kBytes, R::kCopy, 0, kTextWidth},
    {44, 42, W::kBytes, R::kCopy, 0, kTextWidth},
    {86, 84, W::kBytes, R::kCopy, 0, 9},
    {95, 93, W::kBytes, R::kCopy, 0, 9},
    {104, 108, W::kI16, R::kSet, 0},
};

}  // namespace

// The header's extern declarations give these const objects external linkage; without that include
// they would be private to this file and fail to link. The spans only point at the arrays above,
// which live as long as the program, so copying a span is cheap and stays valid.
const std::span<const FieldRule> kUserUpdateCopies{kUserCopies};
const std::span<const FieldRule> kUserUpdateMarks{kUserMarks};
const std::span<const FieldRule> kUserUpdateSums{kUserSums};
const std::span<const FieldRule> kUserNewRules{kUserNew};
const std::span<const FieldRule> kShipUpdateRules{kShipUpdate};
const std::span<const FieldRule> kShipNewRules{kShipNew};
// Two spans because the forces and mines rules run between them; moving a row from one to the
// other changes when it is applied.
const std::span<const FieldRule> kSectorRulesBeforeForces{kSectorBefore};
const std::span<const FieldRule> kSectorRulesAfterMines{kSectorAfter};
const std::span<const FieldRule> kPortUpdateRules{kPortUpdate};
const std::span<const FieldRule> kPortNewRules{kPortNew};
const std::span<const FieldRule> kPlanetUpdateRules{kPlanetUpdate};
const std::span<const FieldRule> kPlanetNewRules{kPlanetNew};
const std::span<const FieldRule> kCorpUpdateRules{kCorpUpdate};
const std::span<const FieldRule> kCorpNewRules{kCorpNew};

}  // namespace kavro
