#include "hub/apply/sector_merge.h"

#include <cstring>
#include <string>

#include "hub/apply/applier_rules.h"
#include "hub/apply/news_lines.h"
#include "lib/gamedata/change_records.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"

namespace kavro::hubup1 {

namespace {

constexpr int kLargestByte = 255;

int16_t ChangeI16(const uint8_t* change, size_t at) {
  int16_t v;
  std::memcpy(&v, change + at, sizeof v);
  return v;
}

int32_t ChangeI32(const uint8_t* change, size_t at) {
  int32_t v;
  std::memcpy(&v, change + at, sizeof v);
  return v;
}

// Signed 32-bit arithmetic that wraps, as the game's counts do.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

void AppendAndClose(const std::string& line) {
  OpenDailyLogAndWrite(&line);
  CloseFile(kNewsChannel);
}

// The byte whose value is v; code 5 when there is none.
bool ByteOfValue(int v, uint8_t& target) {
  // The range is checked before the cast, which would otherwise turn 256 into 0. On failure the
  // target keeps its old value.
  if (v < 0 || v > kLargestByte) {
    Raise(kIllegalFunctionCall);
    return false;
  }
  target = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

void ForcesRule(const uint8_t* change, SectorRecord& hub, int sector) {
  const int32_t node_count = ChangeI32(change, sector_change::kForces);
  const int16_t node_owner = ChangeI16(change, sector_change::kForcesOwner);
  const int32_t hub_count = hub.I32(SectorRecord::kForceCount);
  if (node_owner == hub.I16(SectorRecord::kForceOwner)) {
    // The 64-bit sum is wrapped to 32 bits before the ceiling is applied: 30000 + 25000 is stored
    // as 50000.
    int32_t sum = Wrap(int64_t{hub_count} + node_count);
    if (sum > kForceCeiling) sum = kForceCeiling;
    hub.SetI32(SectorRecord::kForceCount, sum);
    return;
  }
  // The riot is reported before the counts are compared, so a tie gets its news line too.
  AppendAndClose(RiotLine(sector));
  // The larger side keeps the difference. Hub 500 against node 200 leaves 300 with the hub's
  // owner; hub 200 against node 500 leaves 300 with the node's owner. Equal counts leave the
  // record as it was.
  if (hub_count > node_count) {
    hub.SetI32(SectorRecord::kForceCount, Wrap(int64_t{hub_count} - node_count));
  } else if (node_count > hub_count) {
    hub.SetI32(SectorRecord::kForceCount, Wrap(int64_t{node_count} - hub_count));
    hub.SetI16(SectorRecord::kForceOwner, node_owner);
  }
}

void MinesRule(const uint8_t* change, SectorRecord& hub, int sector) {
  Step(kStepMinesRule);
  const int16_t a = ChangeI16(change, sector_change::kMinesA);
  const int16_t b = ChangeI16(change, sector_change::kMinesB);
  const int16_t node_owner = ChangeI16(change, sector_change::kMinesOwner);
  const int16_t hub_owner = hub.I16(SectorRecord::kMineOwner);
  if (node_owner == hub_owner) {
    hub.SetU8(SectorRecord::kMineCount1, AddToCharCounter(a, hub.U8(SectorRecord::kMineCount1)));
    hub.SetU8(SectorRecord::kMineCount2, AddToCharCounter(b, hub.U8(SectorRecord::kMineCount2)));
    return;
  }
  // The log is opened (and so created) even when there is nothing to say.
  const std::string line = MinesLine(sector);
  // A hub owner of 0 gives no news line, but the mines still change hands below.
  OpenDailyLogAndWrite(hub_owner != 0 ? &line : nullptr);
  CloseFile(kNewsChannel);
  // With different owners the node's counts replace the hub's instead of being added to them.
  ByteOfValue(a, hub.bytes[SectorRecord::kMineCount1]);
  ByteOfValue(b, hub.bytes[SectorRecord::kMineCount2]);
  hub.SetI16(SectorRecord::kMineOwner, node_owner);
}

}  // namespace kavro::hubup1
