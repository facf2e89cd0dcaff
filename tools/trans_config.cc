#include "tools/trans_config.h"

#include <cmath>
#include <limits>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"

namespace kavro::timegate {

namespace {

struct ParityLetter {
  std::string_view letter;
  int16_t code;
};
constexpr ParityLetter kParityLetters[] = {{"N", 0}, {"O", 1}, {"E", 2}};
constexpr int16_t kDefaultParityCode = 0;
constexpr uint32_t kLowWordMask = 0xFFFF;

// A number item stored into a 32-bit integer: rounded, code 6 when too large.
bool ReadInt32(int channel, int32_t& target) {
  double value = 0;
  if (!ReadNumber(channel, value)) return false;
  const double rounded = std::nearbyint(value);
  // Tested before the cast, because converting an out-of-range double is undefined. The negated
  // form also catches NaN, for which both comparisons are false.
  if (!(rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max())) {
    Raise(kOverflow);
    return false;
  }
  target = static_cast<int32_t>(rounded);
  return true;
}

}  // namespace

SerialPortSettings ReadTransConfig() {
  SerialPortSettings settings;
  OpenFile(kTransConfigName, kTransConfigChannel, FileMode::kInput);
  ReadNumber(kTransConfigChannel, settings.port);
  ReadNumber(kTransConfigChannel, settings.data_bits);
  ReadItem(kTransConfigChannel, settings.parity_letter);
  ReadLine(kTransConfigChannel, settings.unused_line_4);
  ReadLine(kTransConfigChannel, settings.unused_line_5);
  ReadInt32(kTransConfigChannel, settings.stop_bits);
  CloseFile(kTransConfigChannel);
  return settings;
}

int16_t ParityCode(std::string_view letter) {
  for (const ParityLetter& entry : kParityLetters) {
    if (entry.letter == letter) return entry.code;
  }
  // An unknown letter gives the same 0 as "N", so callers cannot tell them apart.
  return kDefaultParityCode;
}

int16_t RoundToInt16(float value) {
  const float rounded = std::nearbyint(value);
  // The check is on the rounded value: 32767.4 passes as 32767, while 32767.5 becomes 32768 and
  // overflows.
  if (!(rounded >= std::numeric_limits<int16_t>::min() &&
        rounded <= std::numeric_limits<int16_t>::max())) {
    Raise(kOverflow);
    return 0;
  }
  return static_cast<int16_t>(rounded);
}

int16_t LowWord(int32_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & kLowWordMask));
}

}  // namespace kavro::timegate
