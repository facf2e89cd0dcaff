// The applier rules: how one field of a change record changes the field of
// the hub's game record that it stands for. Each kind has two tables of
// FieldRule rows (an existing entity, a new one in a free slot); a field the
// tables do not name keeps what the hub's record held.
#ifndef KAVRO_HUB_APPLY_APPLIER_RULES_H_
#define KAVRO_HUB_APPLY_APPLIER_RULES_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace kavro {

// The widths of the change field and its host field.
enum class FieldWidth {
  kBytes,      // `bytes` bytes on both sides
  kByte,       // one byte on both sides
  kI16,
  kI32,
  kF64,
  kI16ToByte,  // an int16 in the change record, one byte in the game record
};

enum class ApplyRule {
  kCopy,               // the change value
  kAdd,                // host + change in the host's width (wraps); float64 in double
  kCharAdd,            // AddToCharCounter(change, host byte)
  kCopyUnlessMark,     // the change value unless it equals `k`
  kZeroOnMark,         // byte 0 when the change byte is `k`, else the change byte
  kLarger,             // the change value when greater (signed int16)
  kIgnored,            // nothing
  kSet,                // the constant `k`
  kByteOfValue,        // the byte whose code is the change int16; outside 0..255: code 5
  kCopyNonNegative,    // the change value, 0 when below zero
  kOneOnMarkElseCopy,  // 1 when the change value is `k`, else the change value
  kCopyUnlessFirstZero,  // a text copied whole unless its first byte is 0
  kDefaultWhenZero,    // host only: a host byte of 0 becomes `k`
  kCharAddCapped,      // AddToCharCounter, then at most `k`
};

struct FieldRule {
  size_t change_at;  // offset in the change record (unused by kDefaultWhenZero)
  size_t host_at;    // offset in the game record
  FieldWidth width;
  ApplyRule rule;
  int k = 0;         // mark, constant or cap
  size_t bytes = 1;  // kBytes only
};

// The one-byte counter plus amount, held to 0..250, rounded half to even.
uint8_t AddToCharCounter(float amount, uint8_t counter);

// Applies one rule. A kByteOfValue value outside 0..255 raises code 5 under
// the step in force; when that failure is skipped the host keeps its byte.
void ApplyField(const FieldRule& rule, const uint8_t* change, uint8_t* host);

// Applies every rule of a table, in table order.
void ApplyFieldRules(std::span<const FieldRule> rules, const uint8_t* change, uint8_t* host);

}  // namespace kavro

#endif  // KAVRO_HUB_APPLY_APPLIER_RULES_H_
