#include "node/collect/nodeup1_state.h"

namespace kavro::nodeup1 {

Nodeup1State& State() {
  static Nodeup1State state;
  return state;
}

}  // namespace kavro::nodeup1
