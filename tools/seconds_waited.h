// PAUSESIX's measure of the time waited, and its once-a-second timer.
#ifndef KAVRO_TOOLS_SECONDS_WAITED_H_
#define KAVRO_TOOLS_SECONDS_WAITED_H_

#include <chrono>

namespace kavro {

constexpr float kSecondsPerDay = 86400.0f;

// Seconds from the `start` reading of the clock's seconds since midnight to
// the `now` reading. The clock starts again from 0 at midnight; a reading
// below the start is taken as one of the next day, so a pause across
// midnight still ends after its time.
float SecondsElapsed(float start, float now);

// Due once every second from its start: the first time a second after it
// was started. Checked between two passes of a loop, never inside one.
class OnceASecond {
 public:
  OnceASecond() : next_(std::chrono::steady_clock::now() + kPeriod) {}
  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return false;
    // One call however late the check comes, then on the next whole period.
    while (next_ <= now) next_ += kPeriod;
    return true;
  }

 private:
  static constexpr std::chrono::seconds kPeriod{1};
  std::chrono::steady_clock::time_point next_;
};

}  // namespace kavro

#endif  // KAVRO_TOOLS_SECONDS_WAITED_H_
