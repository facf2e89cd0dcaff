#include "node/collect/change_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "node/collect/node_stage1.h"
#include "node/collect/nodeup1_state.h"
#include "node/collect/node_world_testutil.h"
#include "tests/testutil.h"

namespace kavro::nodeup1 {
namespace {

using testing::PutEntity;
using testing::ReadF64;
using testing::ReadI16;
using testing::ReadI32;
using testing::RecordBuilder;

// A compared byte inside every kind's first text field: setting it in the
// live record only makes the entity changed whatever the case under test.
size_t TriggerOffset(ChangeKind kind) { return kind == ChangeKind::kSector ? 50 : 10; }

class ChangeRecordTest : public testing::GameDirTest {
 protected:
  // The config has to be on disk before ReadGameConfig loads it. Its sector count of 12 is the
  // upper bound the port lookup tests rely on, where sector 12 is found and sector 13 is not.
  ChangeRecordTest() {
    ResetNodeStage1();
    testing::WriteConfig(dir_.path(), {.sectors = 12, .users = 5, .ships = 5, .ports = 5, .planets = 5});
    ReadGameConfig();
    CloseAllFiles();
  }
  ~ChangeRecordTest() override { ResetNodeStage1(); }

  // The change file after writing entity n from these live and baseline records.
  std::string Encode(ChangeKind kind, RecordBuilder live, const RecordBuilder& baseline, int n = 1) {
    live.Byte(TriggerOffset(kind), 'x');
    PutEntity(dir_.path(), kind, true, n, live.bytes());
    PutEntity(dir_.path(), kind, false, n, baseline.bytes());
    State().scan = ScanState{};
    std::string name(KindInfo(kind).change_file);
    WriteChangeRecord(name, static_cast<float>(n));
    return Read(KindInfo(kind).change_file);
  }

  // Files and counts must be cleared together. A new record goes in as number count + 1, so with
  // the file gone but the count still 1 the next record would land in slot 2 and the file would be
  // two records long.
  void ForgetChangeFiles() {
    // Removing a file that does not exist is not an error, so this can run over every kind
    // although a case usually wrote just one.
    for (const ChangeKindInfo& info : kChangeKinds) std::filesystem::remove(Path(info.change_file));
    ForgetFileCaches();  // removed behind the file layer's back
    Counts() = ChangeCounts{};
  }
};

// One row of the field table: put `live` and `baseline` at `source` in the two game records, then
// expect `expected` at `target` in the change record. The widths are separate because a one-byte
// field may travel as a two-byte difference. The int64 values hold both unsigned bytes and the
// full int32 range.
struct FieldCase {
  const char* what;
  ChangeKind kind;
  size_t source;
  int width;  // of the game field: 1, 2 or 4 bytes
  int64_t live;
  int64_t baseline;
  size_t target;
  int target_width;
  int64_t expected;
};

// Everything but the one field stays as the builder made it, in both records, so the result
// depends on that field and the trigger byte. A width other than 1, 2 or 4 sets nothing.
RecordBuilder WithField(ChangeKind kind, size_t at, int width, int64_t v) {
  RecordBuilder r(kind);
  if (width == 1) r.Byte(at, static_cast<int>(v));
  if (width == 2) r.I16(at, static_cast<int>(v));
  if (width == 4) r.I32(at, static_cast<int32_t>(v));
  return r;
}

// Bytes are read unsigned and the wider fields signed. Without the cast, 250 would come back as -6
// where char is signed.
int64_t FieldAt(const std::string& record, size_t at, int width) {
  if (width == 1) return static_cast<uint8_t>(record[at]);
  if (width == 2) return ReadI16(record, at);
  return ReadI32(record, at);
}

// The extremes serve the int32 wrap row: minimum minus 1 is -2147483649, which wraps to the
// maximum, 2147483647.
constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

// Rows cover the ways a field is sent: the live value, live minus baseline, a fixed mark when
// unchanged, or the old value. Differences wrap at the target width: -32768 - 1 = -32769, plus
// 65536 gives 32767. Byte differences need two bytes, as 10 - 200 = -190. A changed value that
// equals the mark is sent as it is, so ship +114 going 7 -> 2 gives 2. Some planet marks depend on
// the value: +112 unchanged at 7 sends 101, but unchanged at 0 sends 0.
const FieldCase kFieldCases[] = {
    // Users.
    {"user DayNumber: new value", ChangeKind::kUser, 84, 2, 300, 200, 86, 2, 300},
    {"user +86 unchanged still sends the live value", ChangeKind::kUser, 86, 2, 44, 44, 88, 2, 44},
    {"user +88: difference", ChangeKind::kUser, 88, 2, 5, 3, 90, 2, 2},
    {"user +88: difference wraps", ChangeKind::kUser, 88, 2, -32768, 1, 90, 2, 32767},
    {"user +1397: new value", ChangeKind::kUser, 1397, 1, 250, 3, 100, 1, 250},
    {"user +1401: new value", ChangeKind::kUser, 1401, 2, -7, 3, 103, 2, -7},
    {"user +1403 unchanged: mark 2", ChangeKind::kUser, 1403, 1, 7, 7, 105, 1, 2},
    {"user +1403 changed: live", ChangeKind::kUser, 1403, 1, 9, 7, 105, 1, 9},
    {"user InUse: new value", ChangeKind::kUser, 1405, 1, 1, 0, 107, 1, 1},
    {"user +1406: new value", ChangeKind::kUser, 1406, 2, 17, 16, 108, 2, 17},
    {"user +1410: int32 difference wraps", ChangeKind::kUser, 1410, 4, kI32Min, 1, 110, 4, kI32Max},
    {"user +1414 unchanged: 0", ChangeKind::kUser, 1414, 4, 77, 77, 114, 4, 0},
    {"user ShipNumber: new value", ChangeKind::kUser, 1418, 2, 12, 0, 118, 2, 12},
    // Ships.
    {"ship InUse unchanged: mark 2", ChangeKind::kShip, 88, 1, 1, 1, 59, 1, 2},
    {"ship +89: int32 difference", ChangeKind::kShip, 89, 4, 1000, 1500, 60, 4, -500},
    {"ship +93 unchanged: 0", ChangeKind::kShip, 93, 4, 9, 9, 64, 4, 0},
    {"ship +97: character difference below zero", ChangeKind::kShip, 97, 1, 10, 200, 68, 2, -190},
    {"ship +98 (not compared): character difference", ChangeKind::kShip, 98, 1, 255, 0, 70, 2, 255},
    {"ship +100 unchanged: 0", ChangeKind::kShip, 100, 1, 40, 40, 74, 2, 0},
    {"ship +102: new value", ChangeKind::kShip, 102, 2, 8, 8, 76, 2, 8},
    {"ship OwnerUser: new value", ChangeKind::kShip, 106, 2, 5, 4, 80, 2, 5},
    {"ship +112: new value", ChangeKind::kShip, 112, 1, 6, 6, 82, 1, 6},
    {"ship +114 changed to the mark: 2", ChangeKind::kShip, 114, 1, 2, 7, 83, 1, 2},
    {"ship +115: character difference", ChangeKind::kShip, 115, 1, 3, 1, 84, 2, 2},
    {"ship +116 unchanged: mark 2", ChangeKind::kShip, 116, 1, 0, 0, 86, 1, 2},
    {"ship +117 unchanged: mark 5", ChangeKind::kShip, 117, 1, 9, 9, 87, 1, 5},
    {"ship +117 changed: live", ChangeKind::kShip, 117, 1, 1, 9, 87, 1, 1},
    {"ship +129 (not compared): difference", ChangeKind::kShip, 129, 2, 10, 30, 94, 2, -20},
    {"ship +132: character difference", ChangeKind::kShip, 132, 1, 0, 255, 98, 2, -255},
    {"ship +133: difference wraps", ChangeKind::kShip, 133, 2, 32767, -1, 100, 2, -32768},
    {"ship +142: new value", ChangeKind::kShip, 142, 2, 99, 98, 106, 2, 99},
    {"ship +152 changed: live", ChangeKind::kShip, 152, 1, 4, 3, 108, 1, 4},
    // Sectors: live values, no baseline taking part.
    {"sector PortNumber: absolute", ChangeKind::kSector, 96, 2, 3, 3, 44, 2, 3},
    {"sector +98: byte value as int16", ChangeKind::kSector, 98, 1, 200, 200, 46, 2, 200},
    {"sector ForceCount 100 -> 120: 120", ChangeKind::kSector, 99, 4, 120, 100, 48, 4, 120},
    {"sector ForceOwner: absolute", ChangeKind::kSector, 103, 2, 7, 2, 52, 2, 7},
    {"sector MineCount1: byte value", ChangeKind::kSector, 105, 1, 255, 1, 54, 2, 255},
    {"sector MineCount2: byte value", ChangeKind::kSector, 106, 1, 4, 4, 56, 2, 4},
    {"sector MineOwner: absolute", ChangeKind::kSector, 113, 2, -3, 7, 58, 2, -3},
    {"sector +115: constant 3", ChangeKind::kSector, 115, 1, 9, 8, 60, 1, 3},
    // Ports.
    {"port +84 unchanged: mark 10", ChangeKind::kPort, 84, 1, 6, 6, 86, 1, 10},
    {"port +84 changed: live", ChangeKind::kPort, 84, 1, 0, 6, 86, 1, 0},
    {"port first count unchanged: 0", ChangeKind::kPort, 89, 2, 70, 70, 87, 2, 0},
    {"port count 5 -> 3: -2", ChangeKind::kPort, 91, 2, 3, 5, 89, 2, -2},
    {"port count difference wraps", ChangeKind::kPort, 99, 2, -32768, 1, 97, 2, 32767},
    {"port +104 unchanged: mark 20", ChangeKind::kPort, 104, 1, 1, 1, 99, 1, 20},
    {"port InUse unchanged: mark 2", ChangeKind::kPort, 105, 1, 1, 1, 100, 1, 2},
    {"port +85 changed: live", ChangeKind::kPort, 85, 2, 33, 22, 103, 2, 33},
    {"port +87 unchanged: 0", ChangeKind::kPort, 87, 2, 33, 33, 105, 2, 0},
    // Planets.
    {"planet +84: new value", ChangeKind::kPlanet, 84, 2, 5, 5, 86, 2, 5},
    {"planet count 500 -> 420: -80", ChangeKind::kPlanet, 88, 4, 420, 500, 90, 4, -80},
    {"planet +108: difference", ChangeKind::kPlanet, 108, 4, 1, 0, 110, 4, 1},
    {"planet +112 unchanged at 7: 101", ChangeKind::kPlanet, 112, 1, 7, 7, 114, 1, 101},
    {"planet +112 unchanged at 0: 0", ChangeKind::kPlanet, 112, 1, 0, 0, 114, 1, 0},
    {"planet +112 7 -> 0: 0", ChangeKind::kPlanet, 112, 1, 0, 7, 114, 1, 0},
    {"planet +112 7 -> 101: 101", ChangeKind::kPlanet, 112, 1, 101, 7, 114, 1, 101},
    {"planet +114 unchanged: 101", ChangeKind::kPlanet, 114, 1, 1, 1, 116, 1, 101},
    {"planet +115 unchanged: 25", ChangeKind::kPlanet, 115, 1, 3, 3, 117, 1, 25},
    {"planet +116: int32 difference", ChangeKind::kPlanet, 116, 4, -5, 5, 118, 4, -10},
    {"planet +120 unchanged: 20", ChangeKind::kPlanet, 120, 1, 3, 3, 122, 1, 20},
    {"planet +121 unchanged: 10000 at +123", ChangeKind::kPlanet, 121, 2, 50, 50, 123, 2, 10000},
    {"planet InUse unchanged: 2 at +125", ChangeKind::kPlanet, 123, 1, 1, 1, 125, 1, 2},
    {"planet InUse 1 -> 0: the old value 1", ChangeKind::kPlanet, 123, 1, 0, 1, 125, 1, 1},
    {"planet +124 unchanged at 5: 21", ChangeKind::kPlanet, 124, 2, 5, 5, 126, 2, 21},
    {"planet +124 5 -> 9: 9", ChangeKind::kPlanet, 124, 2, 9, 5, 126, 2, 9},
    {"planet +126 unchanged at 0: 0", ChangeKind::kPlanet, 126, 2, 0, 0, 128, 2, 0},
    {"planet +126 unchanged: 1000", ChangeKind::kPlanet, 126, 2, 8, 8, 128, 2, 1000},
    {"planet +128: difference", ChangeKind::kPlanet, 128, 2, 2, 9, 130, 2, -7},
    {"planet +138: difference", ChangeKind::kPlanet, 138, 2, 1, 4, 140, 2, -3},
    {"planet +140 changed: the old value", ChangeKind::kPlanet, 140, 1, 5, 9, 142, 1, 9},
    // Corporations.
    {"corp +108 40 -> 55: 15", ChangeKind::kCorp, 108, 2, 55, 40, 104, 2, 15},
    {"corp +108 unchanged: 0", ChangeKind::kCorp, 108, 2, 40, 40, 104, 2, 0},
};

TEST_F(ChangeRecordTest, EveryEncodingFieldByField) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.what);
    ForgetChangeFiles();
    const std::string record = Encode(c.kind, WithField(c.kind, c.source, c.width, c.live),
                                      WithField(c.kind, c.source, c.width, c.baseline));
    // Fatal on purpose: FieldAt indexes into the string, so a short or empty record must stop the
    // test before it is read. Exactly one record length also shows that the previous row's file
    // and count were cleared.
    ASSERT_EQ(record.size(), KindInfo(c.kind).change_record_length);
    EXPECT_EQ(FieldAt(record, c.target, c.target_width), c.expected);
  }
}

// Equal doubles must yield a literal +0.0, not the result of a subtraction. The last row shows
// why: -0.0 and 0.0 compare equal, yet -0.0 - 0.0 is -0.0.
TEST_F(ChangeRecordTest, Float64DifferenceIsExactlyZeroWhenEqual) {
  struct Case {
    ChangeKind kind;
    size_t source;
    size_t target;
    double live;
    double baseline;
    double expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {ChangeKind::kUser, 1363, 92, 10.5, 2.25, 8.25},
      {ChangeKind::kUser, 1363, 92, 3.0, 3.0, 0.0},
      {ChangeKind::kUser, 1363, 92, inf, inf, 0.0},  // inf - inf would be NaN
      {ChangeKind::kPlanet, 130, 132, 1.5, 4.0, -2.5},
      {ChangeKind::kPlanet, 130, 132, -0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.live);
    ForgetChangeFiles();
    const std::string record = Encode(c.kind, RecordBuilder(c.kind).F64(c.source, c.live),
                                      RecordBuilder(c.kind).F64(c.source, c.baseline));
    // Compares bit patterns, because == on doubles would accept -0.0 where +0.0 is expected.
    EXPECT_EQ(testing::F64Bytes(ReadF64(record, c.target)), testing::F64Bytes(c.expected));
  }
}

TEST_F(ChangeRecordTest, TextsTravelWholeWithTheBytesBehindTheLength) {
  RecordBuilder live(ChangeKind::kShip);
  // "Nova" has length 4, so the 'z' at +40 lies well past the text's end. It must still arrive,
  // which rules out copying just the counted characters.
  live.Pascal(0, "Nova").Byte(40, 'z').Put(77, "ELEVENBYTES");
  const std::string ship = Encode(ChangeKind::kShip, live, RecordBuilder(ChangeKind::kShip));
  std::string expected_name = live.bytes().substr(0, 46);
  // Encode set this byte in its own copy of the record, after `live` was passed in.
  expected_name[10] = 'x';  // the trigger byte
  EXPECT_EQ(ship.substr(2, 46), expected_name);
  EXPECT_EQ(ship.substr(48, 11), "ELEVENBYTES");

  ForgetChangeFiles();
  RecordBuilder user(ChangeKind::kUser);
  user.Pascal(0, "Ann").Pascal(42, "Second line");
  const std::string change = Encode(ChangeKind::kUser, user, RecordBuilder(ChangeKind::kUser));
  // The 42 bytes at +42 land at +44, two further on because RecordNumber occupies the first two
  // bytes of the change record.
  EXPECT_EQ(change.substr(44, 42), user.bytes().substr(42, 42));

  ForgetChangeFiles();
  RecordBuilder planet(ChangeKind::kPlanet);
  planet.Put(141, std::string(31, 'p'));
  EXPECT_EQ(Encode(ChangeKind::kPlanet, planet, RecordBuilder(ChangeKind::kPlanet)).substr(143, 31),
            std::string(31, 'p'));

  ForgetChangeFiles();
  RecordBuilder corp(ChangeKind::kCorp);
  // "unsent" fills +102 to +107, between the second nine-byte text and the number at +108. The two
  // texts arrive back to back at +86 and +95, ending where the +108 difference begins at +104.
  corp.Put(84, "NINEBYTES").Put(93, "ninebytes").Put(102, "unsent");
  const std::string corp_change = Encode(ChangeKind::kCorp, corp, RecordBuilder(ChangeKind::kCorp));
  EXPECT_EQ(corp_change.substr(86, 18), "NINEBYTESninebytes");
}

// A 0 in RecordNumber stands for a new entity, and what makes one new differs by kind. The
// baseline alone decides: ports need exactly 1 to count as in use, so 2 gives 0, while a planet
// marked 3 keeps its number. For a corporation the marker is the length byte of its name.
TEST_F(ChangeRecordTest, RecordNumberRules) {
  struct Case {
    const char* what;
    ChangeKind kind;
    size_t marker;
    int baseline_marker;
    int expected;
  };
  const Case cases[] = {
      {"user in a slot free at the baseline keeps its number", ChangeKind::kUser, 1405, 0, 4},
      {"ship free at the baseline is new", ChangeKind::kShip, 88, 0, 0},
      {"ship in use at the baseline", ChangeKind::kShip, 88, 1, 4},
      {"sector always its number", ChangeKind::kSector, 96, 0, 4},
      {"port in use (1) at the baseline", ChangeKind::kPort, 105, 1, 4},
      {"port free at the baseline is new", ChangeKind::kPort, 105, 0, 0},
      {"port marked 2 at the baseline is new", ChangeKind::kPort, 105, 2, 0},
      {"planet free at the baseline is new", ChangeKind::kPlanet, 123, 0, 0},
      {"planet in use at the baseline", ChangeKind::kPlanet, 123, 3, 4},
      {"corp with an empty name at the baseline is new", ChangeKind::kCorp, 0, 0, 0},
      {"corp with a name at the baseline", ChangeKind::kCorp, 0, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetChangeFiles();
    RecordBuilder baseline(c.kind);
    baseline.Byte(c.marker, c.baseline_marker);
    EXPECT_EQ(ReadI16(Encode(c.kind, RecordBuilder(c.kind), baseline, 4), 0), c.expected);
  }
}

// There is no ForgetChangeFiles between the two calls, so the second record must follow the first.
// It also shows that ResetChangeScanState, which Encode runs each time, leaves the change counts
// alone.
TEST_F(ChangeRecordTest, RecordsAppendUnderTheGrowingCount) {
  Encode(ChangeKind::kSector, RecordBuilder(ChangeKind::kSector), RecordBuilder(ChangeKind::kSector), 2);
  const std::string two = Encode(ChangeKind::kSector, RecordBuilder(ChangeKind::kSector),
                                 RecordBuilder(ChangeKind::kSector), 9);
  ASSERT_EQ(two.size(), 2 * kSectorChangeLength);
  EXPECT_EQ(ReadI16(two, 0), 2);
  EXPECT_EQ(ReadI16(two, kSectorChangeLength), 9);
  EXPECT_EQ(Counts().sector, 2);
  EXPECT_EQ(Counts().user, 0);
}

TEST_F(ChangeRecordTest, FileNameIsUpperCasedAndUnknownNamesWriteNothing) {
  PutEntity(dir_.path(), ChangeKind::kUser, true, 1, RecordBuilder(ChangeKind::kUser).Byte(10, 'x').bytes());
  std::string lower = "zmuser.wht";
  WriteChangeRecord(lower, 1);
  EXPECT_EQ(lower, "ZMUSER.WHT");
  EXPECT_EQ(Read("ZMUSER.WHT").size(), kUserChangeLength);

  // The user count must stay at the 1 from the write above, and channel 1 must be closed even
  // though no record was written.
  std::string aliens = "ALIENS.WHT";
  WriteChangeRecord(aliens, 1);
  EXPECT_FALSE(Exists("ALIENS.WHT"));
  EXPECT_EQ(Counts().user, 1);
  EXPECT_FALSE(ChannelIsOpen(1));
}

TEST_F(ChangeRecordTest, PortCarriesTheHighestSectorThatNamesIt) {
  auto sector_naming = [](int port) { return RecordBuilder(ChangeKind::kSector).I16(96, port).bytes(); };
  PutEntity(dir_.path(), ChangeKind::kSector, true, 7, sector_naming(3));
  PutEntity(dir_.path(), ChangeKind::kSector, true, 12, sector_naming(3));
  PutEntity(dir_.path(), ChangeKind::kSector, true, 13, sector_naming(4));  // beyond SectorCount
  PutEntity(dir_.path(), ChangeKind::kSector, true, 2, sector_naming(5));

  EXPECT_EQ(ReadI16(Encode(ChangeKind::kPort, RecordBuilder(ChangeKind::kPort),
                           RecordBuilder(ChangeKind::kPort), 3), port_change::kSectorNumber),
            12);
  ForgetChangeFiles();
  EXPECT_EQ(ReadI16(Encode(ChangeKind::kPort, RecordBuilder(ChangeKind::kPort),
                           RecordBuilder(ChangeKind::kPort), 4), port_change::kSectorNumber),
            0);

  struct Case {
    float port;
    float start;
    float expected;
  };
  const Case cases[] = {
      {3, 0, 12},    // sectors 7 and 12: the highest wins
      {5, 0, 2},
      {4, 99, 99},   // only sector 13, beyond the count: the caller's value stays
      {6, 0, 0},
      {0, 0, 11},    // sectors 1, 3..6, 8..11 hold port 0
  };
  State().scan = ScanState{};
  for (const Case& c : cases) {
    float sector = c.start;
    FindPortSector(c.port, sector);
    EXPECT_EQ(sector, c.expected) << "port " << c.port;
  }
}

TEST_F(ChangeRecordTest, SectorsBeyondTheEndOfTheSectorFileHoldPortZero) {
  testing::WriteConfig(dir_.path(), {.sectors = 20});
  PutEntity(dir_.path(), ChangeKind::kSector, true, 3, RecordBuilder(ChangeKind::kSector).I16(96, 8).bytes());
  State().scan = ScanState{};
  ReadGameConfig();
  float sector = 0;
  FindPortSector(0, sector);
  EXPECT_EQ(sector, 20);
  FindPortSector(8, sector);
  EXPECT_EQ(sector, 3);
}

// With a count of 0 the range 1..SectorCount is empty, so even port 0, which matches unwritten
// sectors elsewhere, finds nothing and the 5 survives.
TEST_F(ChangeRecordTest, NoSectorsLeaveTheCallersValue) {
  testing::WriteConfig(dir_.path(), {.sectors = 0});
  ReadGameConfig();
  float sector = 5;
  FindPortSector(0, sector);
  EXPECT_EQ(sector, 5);
}

TEST_F(ChangeRecordTest, ClearPortChangeKeepsNumberAndTheTwoZeroUnlessChangedFields) {
  State().changes.port.bytes.fill(0xAB);
  ClearPortChange();
  const auto& port = State().changes.port;
  EXPECT_EQ(port.I16(0), static_cast<int16_t>(0xABAB));
  EXPECT_EQ(port.I16(103), static_cast<int16_t>(0xABAB));
  EXPECT_EQ(port.I16(105), static_cast<int16_t>(0xABAB));
  for (size_t at = 2; at < 103; ++at) EXPECT_EQ(port.U8(at), 0) << at;
}

}  // namespace
}  // namespace kavro::nodeup1
