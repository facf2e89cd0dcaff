#include "lib/gamedata/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace kavro {

namespace {

// How a floating value of one precision is shown: at most `digits`
// significant digits; the fixed form while the value has at most `digits`
// places before the point and its last digit at most `digits` places after it;
// otherwise the exponent form with `exponent_letter`.
struct FloatStyle {
  int digits;
  char exponent_letter;
  int exact_digits;
};
constexpr int kMinExponentDigits = 2;

// Enough digits to hold the exact decimal expansion of any float (or
// double), so the rounding below sees the true digits, not a pre-rounded text.
constexpr int kExactSingleDigits = 120;
constexpr int kExactDoubleDigits = 770;
// Whole values below this are exact in a double and take the integer path.
constexpr double kExactWholeLimit = 9007199254740992.0;  // 2^53

// The significant digits of |value| rounded half-up at digit `digits` + 1,
// trailing zeros dropped, and the decimal exponent of the first digit.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// The exact decimal digits of |value| and the exponent of the first one.
Decimal ExactDigits(double magnitude, int exact_digits) {
  Decimal out;
  if (magnitude < kExactWholeLimit && magnitude == std::floor(magnitude)) {
    out.digits = std::to_string(static_cast<uint64_t>(magnitude));
    out.exponent = static_cast<int>(out.digits.size()) - 1;
    return out;
  }
  std::string buffer(static_cast<size_t>(exact_digits) + 32, '\0');
  int n = std::snprintf(buffer.data(), buffer.size(), "%.*e", exact_digits, magnitude);
  std::string_view text(buffer.data(), static_cast<size_t>(n));
  // text is d.ddddd...e[+-]xx
  size_t e_at = text.find('e');
  out.exponent = std::atoi(buffer.data() + e_at + 1);
  for (size_t i = 0; i < e_at; ++i) {
    if (text[i] != '.') out.digits.push_back(text[i]);
  }
  return out;
}

Decimal RoundedDigits(double magnitude, int digits, int exact_digits) {
  Decimal out = ExactDigits(magnitude, exact_digits);
  std::string all = out.digits.substr(0, static_cast<size_t>(digits) + 1);
  if (all.size() < static_cast<size_t>(digits)) all.append(static_cast<size_t>(digits) - all.size(), '0');
  bool round_up = all.size() > static_cast<size_t>(digits) && all[static_cast<size_t>(digits)] >= '5';
  all.resize(static_cast<size_t>(digits));
  if (round_up) {
    int i = digits - 1;
    while (i >= 0 && all[static_cast<size_t>(i)] == '9') {
      all[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++all[static_cast<size_t>(i)];
    } else {
      all.insert(all.begin(), '1');
      all.pop_back();
      ++out.exponent;
    }
  }
  while (all.size() > 1 && all.back() == '0') all.pop_back();
  out.digits = all;
  return out;
}

std::string FloatText(double value, const FloatStyle& style) {
  if (std::isnan(value)) return " NaN";
  std::string text = std::signbit(value) && value != 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) return text + "Inf";
  if (magnitude == 0) return text + "0";

  const Decimal d = RoundedDigits(magnitude, style.digits, style.exact_digits);
  const int count = static_cast<int>(d.digits.size());
  const int places_before = d.exponent + 1;              // digits before the point
  const int places_after = count - 1 - d.exponent;       // place of the last digit after it
  if (places_before <= style.digits && places_after <= style.digits) {
    if (places_before <= 0) {
      text += '.';
      text.append(static_cast<size_t>(-places_before), '0');
      text += d.digits;
    } else if (count <= places_before) {
      text += d.digits;
      text.append(static_cast<size_t>(places_before - count), '0');
    } else {
      text += d.digits.substr(0, static_cast<size_t>(places_before));
      text += '.';
      text += d.digits.substr(static_cast<size_t>(places_before));
    }
    return text;
  }
  text += d.digits[0];
  if (count > 1) {
    text += '.';
    text += d.digits.substr(1);
  }
  text += style.exponent_letter;
  text += d.exponent < 0 ? '-' : '+';
  std::string exponent = std::to_string(std::abs(d.exponent));
  if (exponent.size() < kMinExponentDigits) {
    exponent.insert(0, kMinExponentDigits - exponent.size(), '0');
  }
  return text + exponent;
}

constexpr FloatStyle kSingleStyle{7, 'E', kExactSingleDigits};
constexpr FloatStyle kDoubleStyle{16, 'D', kExactDoubleDigits};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string SingleText(float value) { return FloatText(static_cast<double>(value), kSingleStyle); }
std::string DoubleText(double value) { return FloatText(value, kDoubleStyle); }

std::string WholeText(int64_t value) {
  if (value < 0) {
    // Through unsigned so the most negative value has its digits too.
    uint64_t magnitude = 0 - static_cast<uint64_t>(value);
    return "-" + std::to_string(magnitude);
  }
  return " " + std::to_string(value);
}

double ParseNumberText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool any_digit = false;
  while (i < text.size() && IsDigit(text[i])) {
    number += text[i++];
    any_digit = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) {
      number += text[i++];
      any_digit = true;
    }
  }
  if (!any_digit) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool exponent_digit = false;
    while (j < text.size() && IsDigit(text[j])) {
      exponent += text[j++];
      exponent_digit = true;
    }
    if (exponent_digit) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

int64_t RoundToRecordNumber(double value) {
  constexpr double kLimit = 9.2e18;
  if (!(value > -kLimit)) return std::numeric_limits<int64_t>::min();
  if (!(value < kLimit)) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(std::nearbyint(value));
}

}  // namespace kavro
