#include "lib/gamedata/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro {
namespace {

struct SingleCase {
  float value;
  const char* text;
};

TEST(NumberTextTest, SinglePrecisionForms) {
  // Seven places on either side of the point is the limit: 10000000 needs eight before it and so
  // becomes 1E+07, though it has a single significant digit. For 12345678 the eighth digit, 8,
  // rounds 1234567 up to 1234568.
  const SingleCase cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {5.0f, " 5"},
      {-1.0f, "-1"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"},
      {-10000000.0f, "-1E+07"},
      {9999999.0f, " 9999999"},
      {3.14159265f, " 3.141593"},
      {123.456f, " 123.456"},
      {0.1f, " .1"},
      {1.0f / 3.0f, " .3333333"},
      {0.0000001f, " .0000001"},    // last digit 7 places after the point
      {0.00000012f, " 1.2E-07"},    // 8 places: exponent form
      {1e-10f, " 1E-10"},
      {3.4e38f, " 3.4E+38"},
      {65535.0f, " 65535"},
      {-32768.0f, "-32768"},
      {99999.99f, " 99999.99"},
  };
  for (const SingleCase& c : cases) {
    EXPECT_EQ(SingleText(c.value), c.text) << "value " << c.value;
  }
}

TEST(NumberTextTest, RoundingCarriesIntoANewDigit) {
  // 9999999.5 is exact in a float only up to 2^24; 99999995 is not, so use
  // a value whose eighth digit rounds up through every nine.
  EXPECT_EQ(SingleText(99999999.0f), " 1E+08");
  EXPECT_EQ(SingleText(0.99999999f), " 1");
}

// A digit of exactly 5 after the last one shown rounds up, away from zero,
// whatever the digit before it (no rounding to even). Each value is exact in
// its precision, so the 5 is exactly 5.
TEST(NumberTextTest, ExactlyFiveRoundsUp) {
  const SingleCase singles[] = {
      {1234567.5f, " 1234568"},
      {1234568.5f, " 1234569"},
      {-1234567.5f, "-1234568"},
      {12345685.0f, " 1.234569E+07"},
      {12345675.0f, " 1.234568E+07"},
  };
  for (const SingleCase& c : singles) {
    EXPECT_EQ(SingleText(c.value), c.text) << "value " << c.value;
  }
  EXPECT_EQ(DoubleText(1234567890123456.5), " 1234567890123457");
  EXPECT_EQ(DoubleText(1234567890123457.5), " 1234567890123458");
}

TEST(NumberTextTest, ItemsAndBuiltInNumbers) {
  EXPECT_EQ(SingleItem(7.0f), " 7 ");
  EXPECT_EQ(SingleItem(-1.0f), "-1 ");
  EXPECT_EQ(SingleText(12.0f), " 12");
  EXPECT_EQ(SingleText(-3.0f), "-3");
  EXPECT_EQ(WholeItem(53), " 53 ");
}

TEST(NumberTextTest, DoublePrecisionUsesSixteenDigitsAndD) {
  // 12345678901234567 is stored as 12345678901234568, the nearest double; its 17th digit, 8,
  // rounds the first 16 up to 1234567890123457. With 17 places before the point, both it and 1e16
  // take the D form.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, " 0"},
      {1234567890123456.0, " 1234567890123456"},
      {12345678901234567.0, " 1.234567890123457D+16"},
      {1e16, " 1D+16"},
      {0.1, " .1"},
      {-2.5, "-2.5"},
      {1.0 / 3.0, " .3333333333333333"},
      {1e-300, " 1D-300"},
  };
  for (const auto& c : cases) EXPECT_EQ(DoubleText(c.value), c.text) << c.value;
}

TEST(NumberTextTest, WholeNumbersShowEveryDigit) {
  EXPECT_EQ(WholeText(0), " 0");
  EXPECT_EQ(WholeText(2147483647), " 2147483647");
  EXPECT_EQ(WholeText(-2147483648LL), "-2147483648");
  EXPECT_EQ(WholeText(INT64_MIN), "-9223372036854775808");
}

TEST(NumberTextTest, ParsingReadsWhatWritingWrote) {
  // An exponent letter counts only when a digit follows, so 5E reads as 5; a sign without digits
  // reads as 0. D is turned into e before the conversion.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"7", 7},          {"-1", -1},         {"+3", 3},        {".5", 0.5},
      {"-.25", -0.25},   {"1.234568E+07", 12345680}, {"1D+16", 1e16},
      {"1e-3", 0.001},   {"12abc", 12},      {"abc", 0},       {"", 0},
      {"-", 0},          {"5E", 5},          {"  42", 42},     {"3.", 3},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseNumberText(c.text), c.value) << c.text;
  // These values need at most 7 significant digits, so the text loses nothing, and the leading
  // blank is skipped on the way back.
  for (float v : {0.0f, 5.0f, -1.0f, 0.5f, -0.25f, 1234567.0f, 1e-10f}) {
    EXPECT_FLOAT_EQ(static_cast<float>(ParseNumberText(SingleText(v))), v) << v;
  }
}

// A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding half up would
// give 3 and 4.
TEST(NumberTextTest, RecordNumbersRoundHalvesToEven) {
  EXPECT_EQ(RoundToRecordNumber(1.0), 1);
  EXPECT_EQ(RoundToRecordNumber(1.4), 1);
  EXPECT_EQ(RoundToRecordNumber(1.6), 2);
  EXPECT_EQ(RoundToRecordNumber(2.5), 2);
  EXPECT_EQ(RoundToRecordNumber(3.5), 4);
  EXPECT_EQ(RoundToRecordNumber(0.5), 0);
  EXPECT_EQ(RoundToRecordNumber(-0.5), 0);
  EXPECT_EQ(RoundToRecordNumber(-1.5), -2);
}

}  // namespace
}  // namespace kavro
