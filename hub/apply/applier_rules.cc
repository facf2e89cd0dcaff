#include "hub/apply/applier_rules.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "lib/gamedata/failure.h"

namespace kavro::hubup1 {

namespace {

constexpr float kCharCounterCeiling = 250;
constexpr int kLargestByte = 255;

template <typename T>
T Load(const uint8_t* at) {
  T v;
  // Record fields sit at any byte offset, so the value is copied out; a cast pointer would need an
  // aligned address.
  std::memcpy(&v, at, sizeof v);
  return v;
}

template <typename T>
void Store(uint8_t* at, T v) {
  std::memcpy(at, &v, sizeof v);
}

// Sums in the field's width: two's-complement wrap, no failure.
template <typename T>
T WrappingAdd(T a, T b) {
  using U = std::make_unsigned_t<T>;
  // Adding as unsigned keeps overflow defined: int16 32767 + 1 gives 32768, which casts back to
  // -32768.
  return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
}

// The change field read as a number of its own width.
double ChangeNumber(const ChangeField& f, const uint8_t* change) {
  const uint8_t* at = change + f.change_offset;
  switch (f.type) {
    case FieldType::kByte:
    case FieldType::kBytes:
      return *at;
    case FieldType::kI16:
    case FieldType::kByteAsI16:
      return Load<int16_t>(at);
    case FieldType::kI32:
      return Load<int32_t>(at);
    case FieldType::kF64:
      return Load<double>(at);
  }
  return 0;
}

// Stores a whole value (or a double) into the host field.
void StoreHost(const ChangeField& f, uint8_t* host, double value) {
  uint8_t* at = host + f.game_offset;
  switch (f.type) {
    case FieldType::kByte:
    case FieldType::kBytes:
    case FieldType::kByteAsI16:
      *at = static_cast<uint8_t>(static_cast<int>(value));
      break;
    case FieldType::kI16:
      Store<int16_t>(at, static_cast<int16_t>(value));
      break;
    case FieldType::kI32:
      Store<int32_t>(at, static_cast<int32_t>(value));
      break;
    case FieldType::kF64:
      Store<double>(at, value);
      break;
  }
}

void CopyField(const ChangeField& f, const uint8_t* change, uint8_t* host) {
  if (f.type == FieldType::kByteAsI16) {
    host[f.game_offset] = static_cast<uint8_t>(Load<int16_t>(change + f.change_offset));
    return;
  }
  std::memcpy(host + f.game_offset, change + f.change_offset, ChangeWidth(f));
}

void AddField(const ChangeField& f, const uint8_t* change, uint8_t* host) {
  uint8_t* to = host + f.game_offset;
  const uint8_t* from = change + f.change_offset;
  switch (f.type) {
    case FieldType::kI16:
      Store<int16_t>(to, WrappingAdd<int16_t>(Load<int16_t>(to), Load<int16_t>(from)));
      break;
    case FieldType::kI32:
      Store<int32_t>(to, WrappingAdd<int32_t>(Load<int32_t>(to), Load<int32_t>(from)));
      break;
    case FieldType::kF64:
      Store<double>(to, Load<double>(to) + Load<double>(from));
      break;
    default:
      break;  // no table adds into a byte; character add does that
  }
}

}  // namespace

uint8_t AddToCharCounter(float amount, uint8_t counter) {
  float x = static_cast<float>(counter) + amount;
  if (x < 0) x = 0;
  // The ceiling also pulls down a counter that starts above it: 255 + 0 gives 250.
  if (x > kCharCounterCeiling) x = kCharCounterCeiling;
  // A fractional amount can end on a half: 2.5 becomes 2 and 3.5 becomes 4. The clamps above have
  // already made the cast fit a byte.
  return static_cast<uint8_t>(std::nearbyint(x));  // default rounding: half to even
}

void ApplyField(const ChangeField& f, ApplyRule rule, const uint8_t* change, uint8_t* host) {
  switch (rule) {
    case ApplyRule::kCopy:
      CopyField(f, change, host);
      break;
    case ApplyRule::kAdd:
      AddField(f, change, host);
      break;
    case ApplyRule::kCharAdd:
      host[f.game_offset] =
          AddToCharCounter(static_cast<float>(ChangeNumber(f, change)), host[f.game_offset]);
      break;
    case ApplyRule::kCharAddCapped: {
      const uint8_t sum =
          AddToCharCounter(static_cast<float>(ChangeNumber(f, change)), host[f.game_offset]);
      host[f.game_offset] = sum > f.value ? static_cast<uint8_t>(f.value) : sum;
      break;
    }
    case ApplyRule::kCopyUnlessMark:
      if (ChangeNumber(f, change) != f.mark) CopyField(f, change, host);
      break;
    case ApplyRule::kZeroOnMark: {
      const uint8_t byte = change[f.change_offset];
      host[f.game_offset] = byte == f.mark ? 0 : byte;
      break;
    }
    case ApplyRule::kOneOnMarkElseCopy:
      if (ChangeNumber(f, change) == f.mark) {
        StoreHost(f, host, 1);
      } else {
        CopyField(f, change, host);
      }
      break;
    case ApplyRule::kLarger:
      if (Load<int16_t>(change + f.change_offset) > Load<int16_t>(host + f.game_offset)) {
        CopyField(f, change, host);
      }
      break;
    case ApplyRule::kSet:
      StoreHost(f, host, f.value);
      break;
    case ApplyRule::kByteOfValue: {
      const int value = Load<int16_t>(change + f.change_offset);
      if (value < 0 || value > kLargestByte) {
        Raise(kIllegalFunctionCall);
        break;
      }
      host[f.game_offset] = static_cast<uint8_t>(value);
      break;
    }
    case ApplyRule::kCopyNonNegative:
      CopyField(f, change, host);
      if (ChangeNumber(f, change) < 0) StoreHost(f, host, 0);
      break;
    case ApplyRule::kCopyUnlessFirstZero:
      if (change[f.change_offset] != 0) CopyField(f, change, host);
      break;
    case ApplyRule::kDefaultWhenZero:
      if (host[f.game_offset] == 0) host[f.game_offset] = static_cast<uint8_t>(f.value);
      break;
    case ApplyRule::kIgnored:
    case ApplyRule::kMerged:
    case ApplyRule::kPlacement:
      break;
  }
}

void ApplyUpdate(std::span<const ChangeField> rows, const uint8_t* change, uint8_t* host) {
  for (const ChangeField& f : rows) ApplyField(f, f.update, change, host);
}

void ApplyCreate(std::span<const ChangeField> rows, const uint8_t* change, uint8_t* host) {
  for (const ChangeField& f : rows) ApplyField(f, f.create, change, host);
}

}  // namespace kavro::hubup1
