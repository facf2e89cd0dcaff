#include "hub/apply/hubup1_state.h"

namespace kavro::hubup1 {

Hubup1State& State() {
  static Hubup1State state;
  return state;
}

}  // namespace kavro::hubup1
