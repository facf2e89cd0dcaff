#include "platform/screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace kavro {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() {
    screen_.SetOutput(ScreenOutput::kNone);
    screen_.Reset();
  }
  Screen& screen_ = Screen::Get();
};

TEST_F(ScreenTest, PrintAtTheCursorWithAndWithoutLineEnd) {
  screen_.Locate(3, 10);
  screen_.Print("Users", false);
  EXPECT_EQ(screen_.row(), 3);
  EXPECT_EQ(screen_.column(), 15);
  screen_.Print(" 12 ", true);
  EXPECT_EQ(screen_.RowText(3), std::string(9, ' ') + "Users 12");
  EXPECT_EQ(screen_.row(), 4);
  EXPECT_EQ(screen_.column(), 1);
}

TEST_F(ScreenTest, ColoursAndBlinking) {
  screen_.Color(4 + 16);  // blinking red
  screen_.Print("\xFE", false);
  screen_.Color(4);
  screen_.Print("\xFE", false);
  screen_.Color(7, 1);
  screen_.Print("x", false);
  EXPECT_EQ(screen_.At(1, 1).character, kBlockCharacter);
  EXPECT_TRUE(screen_.At(1, 1).blinking);
  EXPECT_EQ(screen_.At(1, 1).attribute, 4);
  EXPECT_FALSE(screen_.At(1, 2).blinking);
  EXPECT_EQ(screen_.At(1, 3).attribute, 1 * 16 + 7);
}

TEST_F(ScreenTest, WrapsAtColumn80AndScrollsAtRow25) {
  screen_.Print(std::string(80, 'a'), true);  // exactly a row: one line end, not two
  EXPECT_EQ(screen_.row(), 2);
  screen_.Print(std::string(85, 'b'), false);
  EXPECT_EQ(screen_.RowText(3), "bbbbb");
  EXPECT_EQ(screen_.column(), 6);
  screen_.Locate(25, 1);
  screen_.Print("last", true);
  EXPECT_EQ(screen_.RowText(24), "last");
  EXPECT_EQ(screen_.RowText(1), std::string(80, 'b'));
  EXPECT_EQ(screen_.row(), 25);
}

TEST_F(ScreenTest, ClearUsesTheCurrentColour) {
  screen_.Print("gone", true);
  screen_.Color(15, 1);
  screen_.Clear();
  EXPECT_EQ(screen_.RowText(1), "");
  EXPECT_EQ(screen_.At(5, 5).attribute, 1 * 16 + 15);
  EXPECT_EQ(screen_.row(), 1);
  EXPECT_EQ(screen_.column(), 1);
}

// Everything still to come on a pipe, up to its end.
std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// What `draw` sends to stdout with the given output.
std::string Captured(ScreenOutput output, const std::function<void(Screen&)>& draw) {
  Screen& screen = Screen::Get();
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  const int saved = dup(STDOUT_FILENO);
  dup2(pipe_fds[1], STDOUT_FILENO);
  screen.SetOutput(output);
  screen.Reset();
  draw(screen);
  screen.SetOutput(ScreenOutput::kNone);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(pipe_fds[1]);
  const std::string text = ReadToEnd(pipe_fds[0]);
  close(pipe_fds[0]);
  return text;
}

void StatusScreen(Screen& screen) {
  screen.Clear();
  screen.Locate(2, 1);
  screen.Color(4 + 16);
  screen.Print("\xFE", false);
  screen.Color(7);
  screen.Locate(2, 3);
  screen.Print("Users", false);
  screen.Locate(2, 12);
  screen.Print(" 5 ", false);
  screen.Locate(2, 12);
  screen.Print(" 6 ", false);
  screen.Locate(4, 1);
  screen.Print("done", true);
}

TEST_F(ScreenTest, RedirectedOutputIsAPlainLogOfEveryPrint) {
  EXPECT_EQ(Captured(ScreenOutput::kPlain, StatusScreen),
            "\xE2\x96\xA0 Users     5 \n"  // block, label, counter padded to its column
            "            6 \n"             // the counter drawn again: a new log line
            "done\n");
}

TEST_F(ScreenTest, TerminalOutputDrawsWithAnsiSequences) {
  const std::string ansi = Captured(ScreenOutput::kAnsi, StatusScreen);
  EXPECT_NE(ansi.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(ansi.find("\x1b[2;12H"), std::string::npos);
  EXPECT_NE(ansi.find(";5m\xE2\x96\xA0"), std::string::npos);  // the block, blinking
  EXPECT_EQ(ansi.find("\x1b[?1049h"), std::string::npos);       // no alternate screen
}

TEST_F(ScreenTest, ControlBytesNeverReachTheTerminalRaw) {
  const std::string ansi = Captured(ScreenOutput::kAnsi, [](Screen& s) { s.Print("a\x1b[31mb", false); });
  EXPECT_EQ(ansi.find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(Captured(ScreenOutput::kNone, [](Screen& s) { s.Print("quiet"); }), "");
}

// A colour set after the last print reaches the terminal when the screen is
// flushed (before another program prints), once.
TEST_F(ScreenTest, AColourSetAfterTheLastPrintGoesOutAtAFlush) {
  constexpr std::string_view kRed = "\x1b[0;31;40m";
  constexpr std::string_view kGrey = "\x1b[0;37;40m";
  const std::string ansi = Captured(ScreenOutput::kAnsi, [](Screen& s) {
    s.Color(4);
    s.Print("\xFE", false);
    s.Color(7);
    s.Locate(8, 1);
    s.Flush();
    s.Flush();
  });
  const size_t red = ansi.rfind(kRed);
  ASSERT_NE(red, std::string::npos) << ansi;
  EXPECT_EQ(ansi.substr(ansi.size() - kGrey.size()), kGrey) << ansi;
  EXPECT_EQ(ansi.find(kGrey, red), ansi.size() - kGrey.size()) << "sent once";
  // Nothing to send when the colour is the one last printed in.
  EXPECT_EQ(Captured(ScreenOutput::kAnsi, [](Screen& s) { s.Flush(); }), "");
  EXPECT_EQ(Captured(ScreenOutput::kPlain, [](Screen& s) {
              s.Color(4);
              s.Flush();
            }),
            "");
}

// A counter drawn in place for every record, as the stage programs do, and
// the plain log it gives: one line per print.
constexpr int kCounterPrints = 3000;  // more than the screen holds back at once
void CounterRun(Screen& screen) {
  for (int i = 1; i <= kCounterPrints; ++i) {
    screen.Locate(1, 1);
    screen.Print(" " + std::to_string(i) + " ", true);
  }
}
std::string CounterLog() {
  std::string log;
  for (int i = 1; i <= kCounterPrints; ++i) log += " " + std::to_string(i) + " \n";
  return log;
}

// What is on a pipe now, without waiting for more.
std::string Available(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return ReadToEnd(fd);
}

TEST_F(ScreenTest, AQuickRunOfPrintsReachesTheLogWholeAndInOrder) {
  EXPECT_EQ(Captured(ScreenOutput::kPlain, CounterRun), CounterLog());
  const std::string ansi = Captured(ScreenOutput::kAnsi, CounterRun);
  EXPECT_NE(ansi.find("\x1b[1;1H " + std::to_string(kCounterPrints) + " \r\n"), std::string::npos);
}

// Whatever a run of prints held back is out before the program waits at a
// prompt, and on stdout when Flush is asked for.
TEST_F(ScreenTest, APromptSendsWhatWasHeldBeforeIt) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int saved = dup(STDOUT_FILENO);
  dup2(pipe_fds[1], STDOUT_FILENO);
  screen_.SetOutput(ScreenOutput::kPlain);
  CounterRun(screen_);
  screen_.Print("Hit any key", false);
  const std::string at_prompt = Available(pipe_fds[0]);
  CounterRun(screen_);
  screen_.Flush();
  const std::string at_flush = Available(pipe_fds[0]);
  screen_.SetOutput(ScreenOutput::kNone);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(pipe_fds[1]);
  close(pipe_fds[0]);
  EXPECT_EQ(at_prompt, CounterLog() + "Hit any key");
  EXPECT_EQ(at_flush, "\n" + CounterLog());
}

// A program that ends, however it ends, leaves nothing it printed unsent.
TEST_F(ScreenTest, TheEndOfTheProgramSendsWhatWasHeld) {
  for (int signal_number : {0, SIGTERM, SIGSEGV}) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(pipe_fds[1], STDOUT_FILENO);
      close(pipe_fds[0]);
      screen_.SetOutput(ScreenOutput::kPlain);
      CounterRun(screen_);
      if (signal_number != 0) raise(signal_number);
      std::exit(0);
    }
    close(pipe_fds[1]);
    const std::string text = ReadToEnd(pipe_fds[0]);
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (signal_number != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
    }
    // An earlier terminal test may have left the colour reset to follow.
    EXPECT_EQ(text.substr(0, CounterLog().size()), CounterLog()) << "signal " << signal_number;
  }
}

}  // namespace
}  // namespace kavro
