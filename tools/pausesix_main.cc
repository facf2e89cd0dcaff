// PAUSESIX, started from outside: pauses six seconds and shows how many
// whole seconds it has waited so far. Reads no file and no command line; no
// step numbers and no failure rules.
#include <poll.h>

#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/number_text.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "tools/seconds_waited.h"
#include "tools/tool_screen.h"

namespace kavro::pausesix {
namespace {

constexpr float kWaitLimit = 6.0f;
constexpr int kCounterRow = 1;
constexpr int kCounterColumn = 37;

constexpr std::string_view kTitleLines[] = {
    "                              KAVRO PAUSESIX",
    "",
    "          A pause of six seconds; the batch file goes on after it.",
    "",
};

float seconds_waited = 0;

// The once-a-second timer's handler: the whole seconds waited, one digit and
// a point, over the 0 of the counter line.
void ShowSecondsWaited() {
  Screen& screen = Screen::Get();
  screen.Locate(kCounterRow, kCounterColumn);
  screen.Print(CounterText(seconds_waited), true);
}

void WaitSixSeconds() {
  Screen& screen = Screen::Get();
  // The counter's timer, first due a second from now.
  OnceASecond timer;
  // The counter line: its 0 stands in column 37, where the timer's digit goes.
  screen.Clear();
  screen.Print("Amount of seconds you have waited: " + SingleItem(seconds_waited), true);
  // An empty line and the title.
  screen.Print("", true);
  for (std::string_view line : kTitleLines) screen.Print(line, true);
  // The start reading. Six seconds are six seconds of elapsed time: the
  // time of day jumps at midnight and when summer time begins or ends.
  const double start = MonotonicSeconds();
  // The wait; the timer is acted on between two passes.
  while (seconds_waited < kWaitLimit) {
    seconds_waited = static_cast<float>(MonotonicSeconds() - start);
    if (timer.Due()) ShowSecondsWaited();
    if (seconds_waited < kWaitLimit) poll(nullptr, 0, kPassPauseMs);
  }
  EndRun();
}

}  // namespace
}  // namespace kavro::pausesix

int main() {
  return kavro::RunProgram({"PAUSESIX", /*has_step_table=*/false}, kavro::pausesix::WaitSixSeconds);
}
