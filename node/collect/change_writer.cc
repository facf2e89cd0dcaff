#include "node/collect/change_writer.h"

#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/number_text.h"
#include "node/collect/nodeup1_state.h"
#include "node/collect/record_window.h"

namespace kavro::nodeup1 {

uint8_t* ChangeBuffer(ChangeKind kind) {
  ChangeBuffers& c = State().changes;
  switch (kind) {
    case ChangeKind::kUser: return c.user.bytes.data();
    case ChangeKind::kShip: return c.ship.bytes.data();
    case ChangeKind::kSector: return c.sector.bytes.data();
    case ChangeKind::kPort: return c.port.bytes.data();
    case ChangeKind::kPlanet: return c.planet.bytes.data();
    case ChangeKind::kCorp: return c.corp.bytes.data();
  }
  return nullptr;
}

// Returns a reference because the caller raises the count in place; the raised value is the new
// record's number.
float& ChangeCount(ChangeKind kind) {
  ChangeCounts& c = Counts();
  switch (kind) {
    case ChangeKind::kUser: return c.user;
    case ChangeKind::kShip: return c.ship;
    case ChangeKind::kSector: return c.sector;
    case ChangeKind::kPort: return c.port;
    case ChangeKind::kPlanet: return c.planet;
    case ChangeKind::kCorp: return c.corp;
  }
  return c.user;
}

namespace {

// Fields lie at odd offsets such as +1363, where a cast pointer would be misaligned, so the bytes
// are copied. Nothing is swapped, which assumes a little-endian host.
template <typename T>
T Load(const uint8_t* record, size_t at) {
  T v;
  std::memcpy(&v, record + at, sizeof v);
  return v;
}

template <typename T>
void Store(uint8_t* record, size_t at, T v) {
  std::memcpy(record + at, &v, sizeof v);
}

// Two's-complement difference in the field's own width.
template <typename T, typename U>
T WrappingDifference(T live, T baseline) {
  // Working unsigned avoids signed overflow. For int16, live -32768 minus baseline 1 gives 32767,
  // and adding 1 back with the same wrap yields -32768 again.
  return static_cast<T>(static_cast<U>(static_cast<U>(live) - static_cast<U>(baseline)));
}

bool FieldDiffers(const ChangeField& f, const uint8_t* live, const uint8_t* baseline) {
  const size_t at = f.game_offset;
  switch (f.type) {
    case FieldType::kBytes: return std::memcmp(live + at, baseline + at, f.width) != 0;
    case FieldType::kByte:
    case FieldType::kByteAsI16: return live[at] != baseline[at];
    case FieldType::kI16: return Load<int16_t>(live, at) != Load<int16_t>(baseline, at);
    case FieldType::kI32: return Load<int32_t>(live, at) != Load<int32_t>(baseline, at);
    case FieldType::kF64: return Load<double>(live, at) != Load<double>(baseline, at);
  }
  return false;
}

// A one-byte field: new value, marks, or the old value.
uint8_t EncodeByte(const ChangeField& f, uint8_t live, uint8_t baseline, bool changed) {
  switch (f.encoding) {
    case Encoding::kMarked: return changed ? live : static_cast<uint8_t>(f.mark);
    case Encoding::kZeroKeptMarked:
      return changed ? live : (baseline == 0 ? 0 : static_cast<uint8_t>(f.mark));
    case Encoding::kOldValueMarked: return changed ? baseline : static_cast<uint8_t>(f.mark);
    case Encoding::kConstant: return static_cast<uint8_t>(f.mark);
    case Encoding::kZeroUnlessChanged: return changed ? live : 0;
    default: return live;
  }
}

// Handles int16 and int32 fields. The other marking encodings and kConstant have no case here and
// would send the live value; the tables use them with one-byte fields only.
template <typename T, typename U>
T EncodeWhole(const ChangeField& f, T live, T baseline, bool changed) {
  switch (f.encoding) {
    case Encoding::kDifference: return changed ? WrappingDifference<T, U>(live, baseline) : 0;
    case Encoding::kZeroKeptMarked: return changed ? live : (baseline == 0 ? 0 : static_cast<T>(f.mark));
    case Encoding::kZeroUnlessChanged: return changed ? live : 0;
    default: return live;
  }
}

void EncodeField(const ChangeField& f, const uint8_t* live, const uint8_t* baseline, uint8_t* out) {
  // The port's sector is the port block's to set; a row not carried has no
  // change field.
  if (f.encoding == Encoding::kPortSector || f.encoding == Encoding::kNotCarried) return;
  const size_t from = f.game_offset;
  const size_t to = f.change_offset;
  const bool changed = FieldDiffers(f, live, baseline);
  switch (f.type) {
    case FieldType::kBytes:
      std::memcpy(out + to, live + from, f.width);
      return;
    case FieldType::kByte:
      out[to] = EncodeByte(f, live[from], baseline[from], changed);
      return;
    case FieldType::kByteAsI16: {
      const int16_t value = f.encoding == Encoding::kCharDifference
                                ? static_cast<int16_t>(changed ? live[from] - baseline[from] : 0)
                                : static_cast<int16_t>(live[from]);
      Store(out, to, value);
      return;
    }
    case FieldType::kI16:
      Store(out, to, EncodeWhole<int16_t, uint16_t>(f, Load<int16_t>(live, from),
                                                    Load<int16_t>(baseline, from), changed));
      return;
    case FieldType::kI32:
      Store(out, to, EncodeWhole<int32_t, uint32_t>(f, Load<int32_t>(live, from),
                                                    Load<int32_t>(baseline, from), changed));
      return;
    case FieldType::kF64: {
      const double l = Load<double>(live, from);
      const double b = Load<double>(baseline, from);
      Store(out, to, f.encoding == Encoding::kDifference ? (changed ? l - b : 0.0) : l);
      return;
    }
  }
}

void AppendChangeRecord(const ChangeKindInfo& info, const uint8_t* record) {
  ChangeBatch& batch = State().scan.batch;
  if (batch.info == &info) {
    float& count = ChangeCount(info.kind);
    count += 1;
    if (batch.pending.empty()) batch.first_record = RoundToRecordNumber(count);
    batch.pending.append(reinterpret_cast<const char*>(record), info.change_record_length);
    return;
  }
  CloseFile(kRecordChannel);
  if (!OpenFile(info.change_file, kRecordChannel, FileMode::kRandom,
                static_cast<int>(info.change_record_length))) {
    return;
  }
  float& count = ChangeCount(info.kind);
  count += 1;
  PutRecord(kRecordChannel, RoundToRecordNumber(count), record, info.change_record_length);
}

void WriteKindBlock(const ChangeKindInfo& info, float n) {
  // Entity 5 is read from record 6. Adding in double keeps the sum exact where a large float would
  // round it.
  const int64_t record = RoundToRecordNumber(static_cast<double>(n) + 1.0);
  if (record <= 0) {
    Raise(kBadRecordNumber);
    return;
  }
  const uint8_t* live = LiveWindow(info.kind).Record(record, info.game_record_length);
  if (live == nullptr) return;
  const uint8_t* baseline = BaselineWindow(info.kind).Record(record, info.game_record_length);
  if (baseline == nullptr) return;
  int16_t number = 0;
  // Settled before the buffer is touched, so an overflowing number leaves no half-built record.
  if (!RecordNumberFor(info, n, baseline, number)) return;

  uint8_t* out = ChangeBuffer(info.kind);
  // Has to come before the stores, because it also zeroes the sector number.
  if (info.kind == ChangeKind::kPort) ClearPortChange();
  Store(out, kChangeRecordNumber, number);
  EncodeFields(info, live, baseline, out);
  if (info.kind == ChangeKind::kPort) {
    // FindPortSector leaves its argument alone when no sector names the port, so this 0 is what
    // then travels.
    float sector = 0;
    FindPortSector(n, sector);
    Store(out, port_change::kSectorNumber, static_cast<int16_t>(sector));
  }
  AppendChangeRecord(info, out);
}

}  // namespace

// Decides on the compared fields alone: a ship that differs only at +98 is unchanged. The
// whole-record comparison is a shortcut that spares equal records the walk through all but their
// float64 fields.
bool EntityChanged(const ChangeKindInfo& info, const uint8_t* live, const uint8_t* baseline) {
  // Equal bytes leave only a float64 that is not equal to itself (NaN).
  const bool same_bytes = std::memcmp(live, baseline, info.game_record_length) == 0;
  for (const ChangeField& f : info.fields) {
    if (!f.compared || (same_bytes && f.type != FieldType::kF64)) continue;
    if (FieldDiffers(f, live, baseline)) return true;
  }
  return false;
}

// On overflow `number` is left as it was. The two marker rules part on values other than 0 and 1:
// with a marker of 2, a ship keeps its number and a port gets 0.
bool RecordNumberFor(const ChangeKindInfo& info, float n, const uint8_t* baseline, int16_t& number) {
  const int64_t value = RoundToRecordNumber(n);
  if (value < INT16_MIN || value > INT16_MAX) {
    Raise(kOverflow);
    return false;
  }
  switch (info.number_rule) {
    case NumberRule::kAlwaysN: number = static_cast<int16_t>(value); break;
    case NumberRule::kZeroWhenFree:
      number = baseline[info.marker_offset] == 0 ? kNewRecordNumber : static_cast<int16_t>(value);
      break;
    case NumberRule::kNWhenInUse:
      number = baseline[info.marker_offset] == 1 ? static_cast<int16_t>(value) : kNewRecordNumber;
      break;
  }
  return true;
}

// Fills in the table's fields only; the caller stores RecordNumber and the port's sector number.
void EncodeFields(const ChangeKindInfo& info, const uint8_t* live, const uint8_t* baseline, uint8_t* out) {
  for (const ChangeField& f : info.fields) EncodeField(f, live, baseline, out);
}

// The match is exact, so the name must already be in upper case. Names outside the table give
// null.
const ChangeKindInfo* KindForChangeFile(const std::string& file_name) {
  for (const ChangeKindInfo& info : kChangeKinds) {
    if (file_name == info.change_file) return &info;
  }
  return nullptr;
}

// Changes the caller's string to upper case. An unknown name writes nothing, but the record
// channel is closed either way.
void WriteChangeRecord(std::string& file_name, float n) {
  // The cast is needed because toupper is undefined for negative char values.
  for (char& c : file_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (const ChangeKindInfo* info = KindForChangeFile(file_name)) WriteKindBlock(*info, n);
  CloseFile(kRecordChannel);
}

void FindPortSector(float port, float& sector) {
  const float bound = SectorCount();
  if (bound < 1) return;
  PortSectorIndex& index = State().scan.port_sectors;
  if (!index.built_for(static_cast<int>(bound))) {
    if (!index.Build(LiveWindow(ChangeKind::kSector), static_cast<int>(bound))) return;
  }
  if (const int found = index.Lookup(port); found > 0) sector = static_cast<float>(found);
}

void ClearPortChange() {
  uint8_t* port = State().changes.port.bytes.data();
  for (const ChangeField& f : kPortChangeFields) {
    // +103 and +105 keep theirs.
    if (f.encoding == Encoding::kZeroUnlessChanged || f.encoding == Encoding::kNotCarried) continue;
    std::memset(port + f.change_offset, 0, ChangeWidth(f));
  }
}

void BeginChangeBatch(ChangeKind kind) {
  ChangeBatch& batch = State().scan.batch;
  batch = ChangeBatch{};
  batch.info = &KindInfo(kind);
}

void FlushChangeBatch() {
  ChangeBatch batch = std::move(State().scan.batch);
  State().scan.batch = ChangeBatch{};
  if (batch.info == nullptr || batch.pending.empty()) return;
  const int64_t first_byte = (batch.first_record - 1) * static_cast<int64_t>(batch.info->change_record_length) + 1;
  CloseFile(kRecordChannel);
  if (!OpenFile(batch.info->change_file, kRecordChannel, FileMode::kBinary)) return;
  if (SetPosition(kRecordChannel, first_byte)) WriteBytes(kRecordChannel, batch.pending);
  CloseFile(kRecordChannel);
}

}  // namespace kavro::nodeup1
