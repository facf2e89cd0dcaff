#include "tools/target_time.h"

#include <string>

#include "tests/testutil.h"

namespace kavro::timegate {
namespace {

TEST(TargetTimeTest, TailStrippedOfBlanksAndUpperCased) {
  struct Case {
    const char* tail;
    const char* target;
    bool valid;
  };
  const Case cases[] = {
      {"05:30", "05:30", true},   {"  05:30  ", "05:30", true}, {"05:30 ", "05:30", true},
      {"5:30", "5:30", false},    {"", "", false},              {"   ", "", false},
      {"ab:cd", "AB:CD", true},   {"25:99", "25:99", true},     {"05:300", "05:300", false},
      {"\t05:30", "\t05:30", false},  // only blanks are stripped
      {"05 30", "05 30", true},
  };
  for (const Case& c : cases) {
    const std::string target = TargetTimeFromTail(c.tail);
    EXPECT_EQ(target, c.target) << '"' << c.tail << '"';
    EXPECT_EQ(IsValidTargetTime(target), c.valid) << '"' << c.tail << '"';
  }
}

TEST(TargetTimeTest, TheTailIsTheArgumentsJoinedByBlanks) {
  const char* one[] = {"TIMEGATE", "05:30"};
  const char* two[] = {"TIMEGATE", "05", "30"};
  const char* none[] = {"TIMEGATE"};
  EXPECT_EQ(CommandTail(2, one), "05:30");
  EXPECT_EQ(CommandTail(3, two), "05 30");
  EXPECT_EQ(CommandTail(1, none), "");
}

}  // namespace
}  // namespace kavro::timegate
