// The text-number format.
//
// A number written as an item of its own is a sign position (blank or "-"),
// the digits and one trailing blank: 7 -> " 7 ", -1 -> "-1 ". A number built
// into a text line has the sign position and no trailing blank: 12 -> " 12".
// Single precision shows at most 7 significant digits (fixed form, or
// 1.234568E+07), double precision 16 (with D in place of E); whole-number
// fields show all their digits. Below 1 there is no leading 0: .5, -.25.
#ifndef KAVRO_GAMEDATA_NUMBER_TEXT_H_
#define KAVRO_GAMEDATA_NUMBER_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro {

// Sign position and digits, no trailing blank.
std::string SingleText(float value);
std::string DoubleText(double value);
std::string WholeText(int64_t value);

// As an item of its own: the above plus one trailing blank.
inline std::string SingleItem(float value) { return SingleText(value) + " "; }
inline std::string DoubleItem(double value) { return DoubleText(value) + " "; }
inline std::string WholeItem(int64_t value) { return WholeText(value) + " "; }

// Reads a number item's text as a decimal number (sign, digits, point,
// exponent with E or D). Text that is not a number reads as its leading
// numeric part, 0 when there is none.
double ParseNumberText(std::string_view text);

// Record number addressed by a single-precision entity number plus an offset,
// rounded to the nearest whole number (halves to even, as the old runtime).
int64_t RoundToRecordNumber(double value);

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_NUMBER_TEXT_H_
