#include "tools/tool_screen.h"

#include <string>

#include "platform/screen.h"
#include "tests/testutil.h"

namespace kavro {
namespace {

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
  // The time fills columns 64 to 74, so these 16 characters would run from 75 to 90, past column
  // 80. On row 2 they cover columns 1 to 16 and leave the title at 23.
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
