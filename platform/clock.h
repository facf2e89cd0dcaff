// The DOS clock and calendar, read from the system clock (tests fix it with
// faketime).
#ifndef KAVRO_PLATFORM_CLOCK_H_
#define KAVRO_PLATFORM_CLOCK_H_

#include <string>

namespace kavro {

// "MM-DD-YYYY", ten characters (DATE$).
std::string DateText();
// "HH:MM:SS", eight characters, 24-hour clock (TIME$).
std::string TimeText();
// Seconds since local midnight, with fractions (TIMER).
double SecondsSinceMidnight();
// Seconds from an arbitrary start on a clock that nobody sets and that
// summer time and midnight do not move: for measuring a wait.
double MonotonicSeconds();

}  // namespace kavro

#endif  // KAVRO_PLATFORM_CLOCK_H_
