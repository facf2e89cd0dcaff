#include "tools/seconds_waited.h"

#include "tests/testutil.h"

namespace kavro::pausesix {
namespace {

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

}  // namespace
}  // namespace kavro::pausesix
