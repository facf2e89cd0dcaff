#include "platform/clock.h"

#include <time.h>

namespace kavro {

namespace {

constexpr double kSecondsPerMinute = 60;
constexpr double kSecondsPerHour = 3600;
constexpr double kNanosecondsPerSecond = 1e9;

struct Now {
  tm local{};
  long nanoseconds = 0;
};

Now LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  Now now;
  time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &now.local);
  now.nanoseconds = ts.tv_nsec;
  return now;
}

std::string Format(const char* format) {
  Now now = LocalNow();
  char text[32];
  // strftime returns the length without the terminator; ten characters fit easily.
  size_t n = strftime(text, sizeof text, format, &now.local);
  return std::string(text, n);
}

}  // namespace

std::string DateText() { return Format("%m-%d-%Y"); }

std::string TimeText() { return Format("%H:%M:%S"); }

// The wall-clock reading, not elapsed time: 13:05:02.5 gives 46800 + 300 + 2.5 = 47102.5.
double SecondsSinceMidnight() {
  Now now = LocalNow();
  return now.local.tm_hour * kSecondsPerHour + now.local.tm_min * kSecondsPerMinute +
         now.local.tm_sec + static_cast<double>(now.nanoseconds) / kNanosecondsPerSecond;
}

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / kNanosecondsPerSecond;
}

}  // namespace kavro
