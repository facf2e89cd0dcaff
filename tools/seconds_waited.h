// PAUSESIX's counter and its once-a-second timer.
#ifndef KAVRO_TOOLS_SECONDS_WAITED_H_
#define KAVRO_TOOLS_SECONDS_WAITED_H_

#include <chrono>
#include <string>

namespace kavro::pausesix {

// The counter as the timer shows it: the seconds waited rounded to the
// nearest whole number, then a point ("3.").
std::string CounterText(float seconds_waited);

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

}  // namespace kavro::pausesix

#endif  // KAVRO_TOOLS_SECONDS_WAITED_H_
