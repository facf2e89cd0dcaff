/*
 * Subtracts two midnight-based readings; from 86390 to 5 gives 15.
 */
#include "tools/seconds_waited.h"

namespace kavro {

float SecondsElapsed(float start, float now) {
  float elapsed = now - start;
  if (elapsed < 0) elapsed += kSecondsPerDay;
  return elapsed;
}

}  // namespace kavro
