/*
 * Carries out table rows that each change one field of a host record from a change record.
 * ApplyFieldRules walks a table and hands each row to ApplyField, which picks the operation by
 * rule and leaves the byte work to the copy, add and store helpers, chosen by width. The rows of a
 * table work in turn on one host buffer, so a later row sees what an earlier one stored. Both
 * buffers must reach past the largest offset the table names.
 */
#include "hub/apply/applier_rules.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "lib/gamedata/failure.h"

namespace kavro {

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
double ChangeNumber(const FieldRule& r, const uint8_t* change) {
  // A double holds every int16 and int32 exactly, so callers can compare the result with k by ==.
  // For kBytes only the first byte counts.
  switch (r.width) {
    case FieldWidth::kByte:
    case FieldWidth::kBytes:
      return change[r.change_at];
    case FieldWidth::kI16:
    case FieldWidth::kI16ToByte:
      return Load<int16_t>(change + r.change_at);
    case FieldWidth::kI32:
      return Load<int32_t>(change + r.change_at);
    case FieldWidth::kF64:
      return Load<double>(change + r.change_at);
  }
  return 0;
}

// Stores a whole value (or a double) into the host field.
void StoreHost(const FieldRule& r, uint8_t* host, double value) {
  switch (r.width) {
    case FieldWidth::kByte:
    case FieldWidth::kBytes:
    case FieldWidth::kI16ToByte:
      // Goes through int because converting a double straight to uint8_t is undefined outside
      // 0..255.
      host[r.host_at] = static_cast<uint8_t>(static_cast<int>(value));
      break;
    case FieldWidth::kI16:
      Store<int16_t>(host + r.host_at, static_cast<int16_t>(value));
      break;
    case FieldWidth::kI32:
      Store<int32_t>(host + r.host_at, static_cast<int32_t>(value));
      break;
    case FieldWidth::kF64:
      Store<double>(host + r.host_at, value);
      break;
  }
}

void CopyField(const FieldRule& r, const uint8_t* change, uint8_t* host) {
  if (r.width == FieldWidth::kI16ToByte) {
    // Keeps the low byte without a range check, so 12 stays 12 and -3 becomes 253; kByteOfValue is
    // the rule that refuses such values.
    host[r.host_at] = static_cast<uint8_t>(Load<int16_t>(change + r.change_at));
    return;
  }
  // kBytes matches no case below and keeps the row's own length.
  size_t length = r.bytes;
  switch (r.width) {
    case FieldWidth::kByte: length = 1; break;
    case FieldWidth::kI16: length = 2; break;
    case FieldWidth::kI32: length = 4; break;
    case FieldWidth::kF64: length = 8; break;
    default: break;
  }
  std::memcpy(host + r.host_at, change + r.change_at, length);
}

void AddField(const FieldRule& r, const uint8_t* change, uint8_t* host) {
  switch (r.width) {
    case FieldWidth::kI16:
      Store<int16_t>(host + r.host_at,
                     WrappingAdd<int16_t>(Load<int16_t>(host + r.host_at),
                                                   Load<int16_t>(change + r.change_at)));
      break;
    case FieldWidth::kI32:
      Store<int32_t>(host + r.host_at,
                     WrappingAdd<int32_t>(Load<int32_t>(host + r.host_at),
                                                   Load<int32_t>(change + r.change_at)));
      break;
    case FieldWidth::kF64:
      Store<double>(host + r.host_at,
                    Load<double>(host + r.host_at) + Load<double>(change + r.change_at));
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

void ApplyField(const FieldRule& r, const uint8_t* change, uint8_t* host) {
  switch (r.rule) {
    case ApplyRule::kCopy:
      CopyField(r, change, host);
      break;
    case ApplyRule::kAdd:
      AddField(r, change, host);
      break;
    case ApplyRule::kCharAdd:
      host[r.host_at] =
          AddToCharCounter(static_cast<float>(ChangeNumber(r, change)), host[r.host_at]);
      break;
    case ApplyRule::kCharAddCapped: {
      const uint8_t sum =
          AddToCharCounter(static_cast<float>(ChangeNumber(r, change)), host[r.host_at]);
      // The cap comes after the clamp and binds even when nothing is added: host 120, change 0 and
      // k 100 give 100.
      host[r.host_at] = sum > r.k ? static_cast<uint8_t>(r.k) : sum;
      break;
    }
    case ApplyRule::kCopyUnlessMark:
      if (ChangeNumber(r, change) != r.k) CopyField(r, change, host);
      break;
    case ApplyRule::kZeroOnMark:
      host[r.host_at] = change[r.change_at] == r.k ? 0 : change[r.change_at];
      break;
    case ApplyRule::kLarger:
      // Both sides are read as int16 whatever the row's width, and an equal value leaves the host
      // alone.
      if (Load<int16_t>(change + r.change_at) > Load<int16_t>(host + r.host_at)) {
        CopyField(r, change, host);
      }
      break;
    case ApplyRule::kIgnored:
      break;
    case ApplyRule::kSet:
      StoreHost(r, host, r.k);
      break;
    case ApplyRule::kByteOfValue: {
      const int value = Load<int16_t>(change + r.change_at);
      // Tested before the store, since narrowing would turn 256 into 0 and -1 into 255.
      if (value < 0 || value > kLargestByte) {
        Raise(kIllegalFunctionCall);
        break;
      }
      host[r.host_at] = static_cast<uint8_t>(value);
      break;
    }
    case ApplyRule::kCopyNonNegative:
      CopyField(r, change, host);
      // Tests the change value, not the host, so -40 is copied first and then replaced by 0.
      if (ChangeNumber(r, change) < 0) StoreHost(r, host, 0);
      break;
    case ApplyRule::kOneOnMarkElseCopy:
      if (ChangeNumber(r, change) == r.k) {
        StoreHost(r, host, 1);
      } else {
        CopyField(r, change, host);
      }
      break;
    case ApplyRule::kCopyUnlessFirstZero:
      if (change[r.change_at] != 0) CopyField(r, change, host);
      break;
    case ApplyRule::kDefaultWhenZero:
      // Looks at the host byte as the earlier rows left it, so the row's place in the table
      // matters.
      if (host[r.host_at] == 0) host[r.host_at] = static_cast<uint8_t>(r.k);
      break;
  }
}

void ApplyFieldRules(std::span<const FieldRule> rules, const uint8_t* change, uint8_t* host) {
  for (const FieldRule& rule : rules) ApplyField(rule, change, host);
}

}  // namespace kavro
