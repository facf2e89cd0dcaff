#include "tools/tool_screen.h"

#include <string>
#include <vector>

#include "platform/screen.h"
#include "tests/testing.h"
#include "tools/seconds_waited.h"
#include "tools/target_time.h"

namespace kavro {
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

// The counter shows the seconds waited rounded, not cut: the timer fires a
// second after it was started, a moment before a whole second has been
// measured since the start reading.
TEST(CounterTextTest, TheSecondsWaitedAreRounded) {
  struct Case {
    float seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "0."}, {0.4f, "0."}, {0.6f, "1."}, {0.999f, "1."}, {1.2f, "1."}, {2.98f, "3."},
      {5.51f, "6."}, {6.0f, "6."},
  };
  for (const Case& c : cases) EXPECT_EQ(CounterText(c.seconds), c.text) << c.seconds;
}

class ToolScreenTest : public ::testing::Test {
 protected:
  ToolScreenTest() {
    Screen::Get().SetOutput(ScreenOutput::kNone);
    Screen::Get().Reset();
  }
};

TEST_F(ToolScreenTest, ALineThatDoesNotFitStartsOnTheNextRow) {
  Screen& screen = Screen::Get();
  screen.Print("", true);
  screen.Print("                      TITLE", true);
  screen.Locate(1, 64);
  screen.Print("TIME: 05:30", false);
  PrintLineAtCursor("Time has arrived");
  EXPECT_EQ(screen.RowText(1), std::string(63, ' ') + "TIME: 05:30");
  EXPECT_EQ(screen.RowText(2), "Time has arrived      TITLE") << "the rest of the row stays";
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(ToolScreenTest, ALineThatFitsStaysAtTheCursor) {
  Screen& screen = Screen::Get();
  screen.Locate(4, 70);
  PrintLineAtCursor("0123456789");  // ends in column 79
  EXPECT_EQ(screen.RowText(4), std::string(69, ' ') + "0123456789");
  screen.Locate(6, 1);
  PrintLineAtCursor(std::string(80, 'x'));  // a whole row from column 1
  EXPECT_EQ(screen.RowText(6), std::string(80, 'x'));
  EXPECT_EQ(screen.RowText(5), "");
}

}  // namespace
}  // namespace kavro
