// What HUBUP1 keeps for the length of a run beside the library's state
// (lib/gamedata/library_state.h), in one place. A program starts with it at
// zero; `State() = Hubup1State{}` makes it so again (tests run parts of the
// program in-process).
#ifndef KAVRO_HUB_APPLY_HUBUP1_STATE_H_
#define KAVRO_HUB_APPLY_HUBUP1_STATE_H_

namespace kavro::hubup1 {

struct Hubup1State {
  // 2 (kStageAdmission) while the new-player admission runs; only the
  // failure rules set it back to 0.
  int stage_flag = 0;
};
Hubup1State& State();

}  // namespace kavro::hubup1

#endif  // KAVRO_HUB_APPLY_HUBUP1_STATE_H_
