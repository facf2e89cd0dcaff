#include "tools/trans_config.h"

#include <cstdio>
#include <string>

#include "lib/gamedata/files.h"
#include "tests/testutil.h"

namespace kavro::timegate {
namespace {

using TransConfigTest = testing::GameDirTest;

TEST_F(TransConfigTest, SixItemsInTheirOrder) {
  struct Case {
    const char* file;
    float port, data_bits;
    const char* parity, *line_4, *line_5;
    int32_t stop_bits;
  };
  // Values are expected as stored, before any conversion: port 1.5 stays 1.5, a lower-case "o"
  // stays as it is, and 65538 keeps all its bits.
  const Case cases[] = {
      {"1\r\n8\r\nN\r\nATZ\r\nATDT 555\r\n1\r\n", 1, 8, "N", "ATZ", "ATDT 555", 1},
      // Several items on a line; the whole lines start where the item ended.
      {"2,7,E\r\n  line four \r\nline, five\r\n2\r\n", 2, 7, "E", "  line four ", "line, five", 2},
      // A quoted letter keeps its blanks; a last line without CR LF still counts.
      {"3 , 8 , \" O \"\r\n\r\n\r\n65538", 3, 8, " O ", "", "", 65538},
      {"1.5\r\n8\r\no\r\nx\r\ny\r\n-1\r\n", 1.5f, 8, "o", "x", "y", -1},
  };
  for (const Case& c : cases) {
    Write("TRANS.CFG", c.file);
    auto* faults = testing::RecordFailures();
    const SerialPortSettings s = ReadTransConfig();
    EXPECT_TRUE(faults->empty()) << c.file;
    EXPECT_EQ(s.port, c.port) << c.file;
    EXPECT_EQ(s.data_bits, c.data_bits) << c.file;
    EXPECT_EQ(s.parity_letter, c.parity) << c.file;
    EXPECT_EQ(s.unused_line_4, c.line_4) << c.file;
    EXPECT_EQ(s.unused_line_5, c.line_5) << c.file;
    EXPECT_EQ(s.stop_bits, c.stop_bits) << c.file;
    EXPECT_FALSE(ChannelIsOpen(kTransConfigChannel)) << c.file;
  }
}

TEST_F(TransConfigTest, MissingFileAndMissingItemsFail) {
  struct Case {
    const char* file;  // nullptr: no TRANS.CFG
    int code;
  };
  // The files stop at different items: the second lacks only item 6, the third ends before the
  // parity letter. The last has all six, but 99999999999 is above the 32-bit limit of 2147483647.
  const Case cases[] = {
      {nullptr, kFileNotFound},
      {"1\r\n8\r\nN\r\nATZ\r\nATDT\r\n", kInputPastEnd},
      {"1\r\n8\r\n", kInputPastEnd},
      {"1\r\n8\r\nN\r\nATZ\r\nATDT\r\n99999999999\r\n", kOverflow},
  };
  for (const Case& c : cases) {
    // Clears the file of an earlier case, so that nullptr really means a missing file wherever it
    // stands in the table.
    std::remove(Path("TRANS.CFG").c_str());
    if (c.file != nullptr) Write("TRANS.CFG", c.file);
    auto* faults = testing::RecordFailures();
    ReadTransConfig();
    ASSERT_FALSE(faults->empty()) << (c.file ? c.file : "missing");
    // Only the first failure is compared, since ReadTransConfig goes on to the remaining items
    // after one fails and may raise more.
    EXPECT_EQ(faults->front().code, c.code) << (c.file ? c.file : "missing");
    EXPECT_EQ(faults->front().step, 0);
    // Reading must leave the file unchanged.
    EXPECT_EQ(testing::ReadFileBytes(Path("TRANS.CFG")), c.file ? c.file : "");
  }
}

TEST(ParityCodeTest, OnlyTheThreeCapitalLetters) {
  struct Case {
    const char* letter;
    int16_t code;
  };
  // The whole text is compared, so "ODD" does not count as "O", and neither does " O ", whose
  // blanks a quoted item keeps.
  const Case cases[] = {{"N", 0}, {"O", 1}, {"E", 2}, {"n", 0}, {"o", 0}, {"e", 0},
                        {"", 0},  {"EVEN", 0}, {"ODD", 0}, {" O ", 0}, {"M", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParityCode(c.letter), c.code) << '"' << c.letter << '"';
}

TEST(SettingNumbersTest, RoundingAndTheLowWord) {
  struct Round {
    float value;
    int16_t rounded;
  };
  // Halves go to the even neighbour, so 1.5 and 2.5 both give 2.
  const Round rounds[] = {{0, 0}, {1.4f, 1}, {1.5f, 2}, {2.5f, 2}, {-1.5f, -2}, {32767, 32767},
                          {-32768, -32768}};
  for (const Round& r : rounds) EXPECT_EQ(RoundToInt16(r.value), r.rounded) << r.value;

  struct Low {
    int32_t value;
    int16_t low;
  };
  // 65538 is 65536 + 2, which leaves 2. 0x18000 leaves 0x8000, which is -32768 as a signed 16-bit
  // number.
  const Low lows[] = {{1, 1}, {2, 2}, {65538, 2}, {-1, -1}, {0x18000, -32768}, {65536, 0}};
  for (const Low& l : lows) EXPECT_EQ(LowWord(l.value), l.low) << l.value;
}

TEST_F(TransConfigTest, ASettingBeyondSixteenBitsOverflows) {
  auto* faults = testing::RecordFailures();
  EXPECT_EQ(RoundToInt16(40000), 0);
  // Rounds to -32769, just one below the range; -32768.5 would still round to -32768 and pass.
  EXPECT_EQ(RoundToInt16(-32768.6f), 0);
  ASSERT_EQ(faults->size(), 2u);
  EXPECT_EQ((*faults)[0].code, kOverflow);
}

}  // namespace
}  // namespace kavro::timegate
