#include "hub/apply/applier_rules.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "hub/apply/hub_world_testutil.h"
#include "tests/testutil.h"

namespace kavro::hubup1 {
namespace {

using testing::Bytes;
using testing::GetF64;
using testing::GetI16;
using testing::GetI32;
using testing::GetU8;
using R = ApplyRule;
using T = FieldType;

// Sixteen bytes leave room for a float64 on each side of the offsets used here: the change at 0
// and the host at 8.
constexpr size_t kLen = 16;

// A row of a change table, as much of it as a rule reads.
ChangeField Field(uint16_t change_at, uint16_t host_at, FieldType type, int mark = 0, int value = 0,
                  uint16_t width = 0) {
  return {change_at, host_at, type, width, false, Encoding::kNewValue, mark, R::kIgnored, R::kIgnored, value};
}

struct RuleCase {
  const char* name;
  ChangeField field;
  ApplyRule rule;
  Bytes change;
  Bytes host;
  Bytes expected;
};

TEST(ApplierRules, EachRuleOnItsFieldWidth) {
  const std::vector<RuleCase> cases = {
      {"copy int16", Field(0, 4, T::kI16), R::kCopy, Bytes(kLen).I16(0, -7), Bytes(kLen).I16(4, 9),
       Bytes(kLen).I16(4, -7)},
      {"copy text with its length byte", Field(0, 2, T::kBytes, 0, 0, 5), R::kCopy,
       Bytes(kLen).Pascal(0, "Abcd"), Bytes(kLen).Pascal(2, "Zy").U8(7, 9),
       Bytes(kLen).Pascal(2, "Abcd").U8(7, 9)},
      {"add int16 wraps", Field(0, 4, T::kI16), R::kAdd, Bytes(kLen).I16(0, 1),
       Bytes(kLen).I16(4, 32767), Bytes(kLen).I16(4, -32768)},
      {"add int16 negative", Field(0, 4, T::kI16), R::kAdd, Bytes(kLen).I16(0, -40),
       Bytes(kLen).I16(4, 30), Bytes(kLen).I16(4, -10)},
      {"add int32 wraps", Field(0, 4, T::kI32), R::kAdd, Bytes(kLen).I32(0, 2),
       Bytes(kLen).I32(4, 2147483647), Bytes(kLen).I32(4, -2147483647)},
      {"add float64", Field(0, 8, T::kF64), R::kAdd, Bytes(kLen).F64(0, -2.5),
       Bytes(kLen).F64(8, 10.25), Bytes(kLen).F64(8, 7.75)},
      {"character add clamps at 250", Field(0, 4, T::kByteAsI16), R::kCharAdd, Bytes(kLen).I16(0, 20),
       Bytes(kLen).U8(4, 240), Bytes(kLen).U8(4, 250)},
      {"character add clamps at 0", Field(0, 4, T::kByteAsI16), R::kCharAdd, Bytes(kLen).I16(0, -10),
       Bytes(kLen).U8(4, 3), Bytes(kLen).U8(4, 0)},
      {"character add within range", Field(0, 4, T::kByteAsI16), R::kCharAdd, Bytes(kLen).I16(0, 4),
       Bytes(kLen).U8(4, 3), Bytes(kLen).U8(4, 7)},
      {"copy unless mark: mark keeps", Field(0, 4, T::kByte, 2), R::kCopyUnlessMark,
       Bytes(kLen).U8(0, 2), Bytes(kLen).U8(4, 9), Bytes(kLen).U8(4, 9)},
      {"copy unless mark: other copies", Field(0, 4, T::kByte, 2), R::kCopyUnlessMark,
       Bytes(kLen).U8(0, 0), Bytes(kLen).U8(4, 9), Bytes(kLen).U8(4, 0)},
      {"copy unless mark int16", Field(0, 4, T::kI16, 10000), R::kCopyUnlessMark,
       Bytes(kLen).I16(0, 10000), Bytes(kLen).I16(4, 12), Bytes(kLen).I16(4, 12)},
      {"zero on mark: mark zeroes", Field(0, 4, T::kByte, 5), R::kZeroOnMark, Bytes(kLen).U8(0, 5),
       Bytes(kLen).U8(4, 9), Bytes(kLen).U8(4, 0)},
      {"zero on mark: other copies", Field(0, 4, T::kByte, 5), R::kZeroOnMark, Bytes(kLen).U8(0, 6),
       Bytes(kLen).U8(4, 9), Bytes(kLen).U8(4, 6)},
      {"larger takes a greater value", Field(0, 4, T::kI16), R::kLarger, Bytes(kLen).I16(0, 3000),
       Bytes(kLen).I16(4, 2999), Bytes(kLen).I16(4, 3000)},
      {"larger keeps a greater host", Field(0, 4, T::kI16), R::kLarger, Bytes(kLen).I16(0, -5),
       Bytes(kLen).I16(4, 0), Bytes(kLen).I16(4, 0)},
      {"ignored", Field(0, 4, T::kByte), R::kIgnored, Bytes(kLen).U8(0, 1), Bytes(kLen).U8(4, 9),
       Bytes(kLen).U8(4, 9)},
      {"set byte", Field(0, 4, T::kByte, 0, 1), R::kSet, Bytes(kLen).U8(0, 0), Bytes(kLen),
       Bytes(kLen).U8(4, 1)},
      {"set int16", Field(0, 4, T::kI16), R::kSet, Bytes(kLen).I16(0, 15), Bytes(kLen).I16(4, 40),
       Bytes(kLen).I16(4, 0)},
      {"byte of value", Field(0, 4, T::kByteAsI16), R::kByteOfValue, Bytes(kLen).I16(0, 255),
       Bytes(kLen), Bytes(kLen).U8(4, 255)},
      {"copy then 0 if negative", Field(0, 4, T::kI32), R::kCopyNonNegative, Bytes(kLen).I32(0, -40),
       Bytes(kLen).I32(4, 30), Bytes(kLen).I32(4, 0)},
      {"copy then 0.0 if negative", Field(0, 8, T::kF64), R::kCopyNonNegative,
       Bytes(kLen).F64(0, -2.5), Bytes(kLen).F64(8, 1), Bytes(kLen).F64(8, 0.0)},
      {"one on mark", Field(0, 4, T::kI16, 21), R::kOneOnMarkElseCopy, Bytes(kLen).I16(0, 21),
       Bytes(kLen), Bytes(kLen).I16(4, 1)},
      {"one on mark, else copy", Field(0, 4, T::kI16, 21), R::kOneOnMarkElseCopy,
       Bytes(kLen).I16(0, 9), Bytes(kLen), Bytes(kLen).I16(4, 9)},
      {"text kept when its first byte is 0", Field(0, 4, T::kBytes, 0, 0, 4), R::kCopyUnlessFirstZero,
       Bytes(kLen).Text(1, "xyz"), Bytes(kLen).Pascal(4, "abc"), Bytes(kLen).Pascal(4, "abc")},
      {"default when zero", Field(0, 4, T::kByte, 0, 169), R::kDefaultWhenZero, Bytes(kLen),
       Bytes(kLen), Bytes(kLen).U8(4, 169)},
      {"default leaves a set byte", Field(0, 4, T::kByte, 0, 169), R::kDefaultWhenZero, Bytes(kLen),
       Bytes(kLen).U8(4, 7), Bytes(kLen).U8(4, 7)},
      {"capped character add", Field(0, 4, T::kByteAsI16, 0, 100), R::kCharAddCapped,
       Bytes(kLen).I16(0, 0), Bytes(kLen).U8(4, 120), Bytes(kLen).U8(4, 100)},
  };
  for (const RuleCase& c : cases) {
    std::string host = c.host;
    const std::string& change = c.change;
    ApplyField(c.field, c.rule, reinterpret_cast<const uint8_t*>(change.data()),
               reinterpret_cast<uint8_t*>(host.data()));
    EXPECT_EQ(host, c.expected.str()) << c.name;
  }
}

TEST(ApplierRules, AddToCharCounterHoldsZeroTo250) {
  // The counters are ints so that a failing case prints numbers; a uint8_t would be streamed as a
  // character.
  struct Case { float amount; int counter; int expected; };
  // Sums beyond either end are held: 200 + 60 = 260 gives 250, and 250 - 300 = -50 gives 0. The
  // rows starting at 255 and 251 show that adding nothing still brings a counter down to 250.
  for (const Case& c : std::vector<Case>{{60, 200, 250}, {-30, 10, 0}, {4, 3, 7}, {0, 255, 250},
                                          {0, 251, 250}, {-300, 250, 0}, {0, 0, 0}}) {
    EXPECT_EQ(AddToCharCounter(c.amount, static_cast<uint8_t>(c.counter)), c.expected)
        << c.counter << " + " << c.amount;
  }
}

// An existing user is changed in three phases, each under its own step:
// each phase touches its own fields and no other.
TEST(ApplierRules, AnUpdatePhaseAppliesOnlyItsRows) {
  const std::string change = Bytes(kUserChangeLength)
                                 .Pascal(user_change::kName, "Ann")
                                 .U8(105, 7)
                                 .U8(user_change::kInUse, 1)
                                 .I32(110, 25);
  const std::string before = Bytes(kUserRecordLength).I32(1410, 100);
  constexpr auto kCopies = UpdateRows<change_tables::kUser, Phase::kMain>();
  constexpr auto kMarks = UpdateRows<change_tables::kUser, Phase::kMarks>();
  constexpr auto kSums = UpdateRows<change_tables::kUser, Phase::kSums>();
  struct Case { const char* phase; std::span<const ChangeField> rows; std::string expected; };
  const std::vector<Case> cases = {
      {"copies", kCopies, Bytes(kUserRecordLength).I32(1410, 100).Pascal(UserRecord::kName, "Ann")},
      {"marks", kMarks, Bytes(kUserRecordLength).I32(1410, 100).U8(1403, 7).U8(UserRecord::kInUse, 1)},
      {"sums", kSums, Bytes(kUserRecordLength).I32(1410, 125)},
  };
  for (const Case& c : cases) {
    std::string host = before;
    ApplyUpdate(c.rows, reinterpret_cast<const uint8_t*>(change.data()), reinterpret_cast<uint8_t*>(host.data()));
    EXPECT_EQ(host, c.expected) << c.phase;
  }
}

class ByteOfValueTest : public testing::GameDirTest {};

TEST_F(ByteOfValueTest, OutsideTheByteRangeIsCode5AndKeepsTheHost) {
  std::vector<Fault>* faults = testing::RecordFailures();
  Step(213);
  for (int value : {-1, 256}) {
    std::string change = Bytes(kLen).I16(0, value);
    std::string host = Bytes(kLen).U8(4, 9);
    ApplyField(Field(0, 4, T::kByteAsI16), R::kByteOfValue, reinterpret_cast<const uint8_t*>(change.data()),
               reinterpret_cast<uint8_t*>(host.data()));
    EXPECT_EQ(GetU8(host, 4), 9);
  }
  ASSERT_EQ(faults->size(), 2u);
  EXPECT_EQ((*faults)[0].code, 5);
  EXPECT_EQ((*faults)[0].step, 213);
}

}  // namespace
}  // namespace kavro::hubup1
