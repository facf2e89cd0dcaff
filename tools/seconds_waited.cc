#include "tools/seconds_waited.h"

#include <cmath>

namespace kavro::pausesix {

std::string CounterText(float seconds_waited) {
  return std::to_string(std::lround(seconds_waited)) + ".";
}

}  // namespace kavro::pausesix
