// TRANS.CFG, the serial-port settings of TIMEGATE, written outside the
// system. Six items, read in this order with the usual item rules:
//
//   item  read as             use
//   1     a number (float32)  port number, rounded to a 16-bit whole number
//   2     a number (float32)  data bits, rounded to a 16-bit whole number
//   3     a text item         parity letter: exactly "N" 0, "O" 1, "E" 2,
//                             any other text (lower case too) 0
//   4     a whole line        not used
//   5     a whole line        not used
//   6     a 32-bit integer    its low 16 bits are the stop-bits argument
//
// For example:
//   1
//   8
//   N
//   ATZ
//   ATDT
//   1
#ifndef KAVRO_TOOLS_TRANS_CONFIG_H_
#define KAVRO_TOOLS_TRANS_CONFIG_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro::timegate {

constexpr std::string_view kTransConfigName = "TRANS.CFG";
constexpr int kTransConfigChannel = 11;

struct SerialPortSettings {
  float port = 0;
  float data_bits = 0;
  std::string parity_letter;
  std::string unused_line_4;
  std::string unused_line_5;
  int32_t stop_bits = 0;
};

// Opens TRANS.CFG on its channel, reads the six items and closes it. A
// missing file fails with code 53, fewer than six items with code 62.
SerialPortSettings ReadTransConfig();

// The parity code of a parity letter.
int16_t ParityCode(std::string_view letter);

// A float32 setting rounded to the nearest 16-bit whole number (halves to
// even); a value outside the range fails with code 6 and gives 0.
int16_t RoundToInt16(float value);

// The low 16 bits of a 32-bit value, as a 16-bit whole number.
int16_t LowWord(int32_t value);

}  // namespace kavro::timegate

#endif  // KAVRO_TOOLS_TRANS_CONFIG_H_
