// The scan reads the game files in windows, holds each pass's change records
// back and indexes the sectors by port. Against a scan that reads every
// record through the library, one at a time, and searches every sector for
// each changed port, the change files must come out byte for byte the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "node/collect/change_scan.h"
#include "node/collect/change_writer.h"
#include "node/collect/node_stage1.h"
#include "node/collect/node_world_testutil.h"
#include "tests/testutil.h"

namespace kavro::nodeup1 {
namespace {

struct KindAccess {
  std::function<void(float, std::string_view)> read;
  std::function<const uint8_t*()> buffer;
};

KindAccess Access(ChangeKind kind) {
  GameBuffers& g = Game();
  switch (kind) {
    case ChangeKind::kUser: return {ReadUserRecord, [&g] { return g.user.bytes.data(); }};
    case ChangeKind::kShip: return {ReadShipRecord, [&g] { return g.ship.bytes.data(); }};
    case ChangeKind::kSector: return {ReadSectorRecord, [&g] { return g.sector.bytes.data(); }};
    case ChangeKind::kPort: return {ReadPortRecord, [&g] { return g.port.bytes.data(); }};
    case ChangeKind::kPlanet: return {ReadPlanetRecord, [&g] { return g.planet.bytes.data(); }};
    case ChangeKind::kCorp: return {ReadCorpRecord, [&g] { return g.corp.bytes.data(); }};
  }
  return {};
}

// One record at a time through the library, as the game files are laid out.
std::string ReferenceChangeFile(const ChangeKindInfo& info) {
  const KindAccess access = Access(info.kind);
  const size_t length = info.game_record_length;
  std::string out;
  const float bound = PassBound(info.kind);
  for (int n = 1; n <= bound; ++n) {
    access.read(static_cast<float>(n), "DAT");
    const std::string live(reinterpret_cast<const char*>(access.buffer()), length);
    access.read(static_cast<float>(n), "RLL");
    const std::string base(reinterpret_cast<const char*>(access.buffer()), length);
    const auto* l = reinterpret_cast<const uint8_t*>(live.data());
    const auto* b = reinterpret_cast<const uint8_t*>(base.data());
    if (!EntityChanged(info, l, b)) continue;
    std::string record(info.change_record_length, '\0');
    auto* r = reinterpret_cast<uint8_t*>(record.data());
    int16_t number = 0;
    RecordNumberFor(info, static_cast<float>(n), b, number);
    EncodeFields(info, l, b, r);
    std::memcpy(r, &number, 2);
    if (info.kind == ChangeKind::kPort) {
      int16_t sector = 0;
      for (int k = 1; k <= SectorCount(); ++k) {
        ReadSectorRecord(static_cast<float>(k), "DAT");
        if (Game().sector.I16(SectorRecord::kPortNumber) == n) sector = static_cast<int16_t>(k);
      }
      std::memcpy(r + port_change::kSectorNumber, &sector, 2);
    }
    out += record;
  }
  return out;
}

class ScanEquivalenceTest : public testing::GameDirTest {
 protected:
  ScanEquivalenceTest() { ResetNodeStage1(); }
  ~ScanEquivalenceTest() override { ResetNodeStage1(); }
};

TEST_F(ScanEquivalenceTest, WindowedScanMatchesRecordByRecordReads) {
  // Files of several windows, baselines shorter than their live files, a
  // live file that ends inside a record, and ports named by many sectors.
  const testing::WorldCounts counts{.sectors = 900, .users = 120, .ships = 1300, .ports = 700, .planets = 500};
  testing::WriteConfig(dir_.path(), counts);
  std::mt19937 rng(7);
  const int bounds[] = {counts.users, counts.ships, counts.sectors, counts.ports + 1, counts.planets, kCorpCount};
  for (const ChangeKindInfo& info : kChangeKinds) {
    const int count = bounds[static_cast<int>(info.kind)];
    std::string base((count + 1) * info.game_record_length, '\0');
    for (char& c : base) c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : 0);
    if (info.kind == ChangeKind::kSector) {
      // Sector k is the file's record k + 1.
      for (int k = 1; k <= count; ++k) {
        const int16_t port = static_cast<int16_t>(rng() % 800);
        std::memcpy(&base[k * info.game_record_length + SectorRecord::kPortNumber], &port, 2);
      }
    }
    std::string live = base;
    for (int i = 0; i < count / 5 + 1; ++i) live[rng() % live.size()] ^= static_cast<char>(1 + rng() % 255);
    base.resize(base.size() * 3 / 4);
    if (info.kind == ChangeKind::kUser) live.resize(live.size() - 100);
    Write(testing::WorldFile(info.kind, true), live);
    Write(testing::WorldFile(info.kind, false), base);
  }

  ReadGameConfig();
  CloseAllFiles();
  std::string expected[kChangeKindCount];
  for (const ChangeKindInfo& info : kChangeKinds) expected[static_cast<int>(info.kind)] = ReferenceChangeFile(info);
  CloseAllFiles();

  ClearChangeFiles();
  ScanForChanges();
  for (const ChangeKindInfo& info : kChangeKinds) {
    SCOPED_TRACE(info.change_file);
    const std::string& want = expected[static_cast<int>(info.kind)];
    EXPECT_GT(want.size(), 0u);
    const std::string got = Read(info.change_file);
    EXPECT_EQ(got.size(), want.size());
    // The first record that differs, rather than two long byte strings.
    size_t differs = 0;
    while (differs < std::min(got.size(), want.size()) && got[differs] == want[differs]) ++differs;
    EXPECT_EQ(differs, want.size()) << "first difference in record " << differs / info.change_record_length + 1;
    EXPECT_EQ(ChangeCount(info.kind), static_cast<float>(want.size() / info.change_record_length));
  }
}

}  // namespace
}  // namespace kavro::nodeup1
