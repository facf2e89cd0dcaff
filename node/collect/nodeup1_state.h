// What NODEUP1 keeps for the length of a run beside the library's state
// (lib/gamedata/library_state.h), in one place. A program starts with it
// empty; `State() = Nodeup1State{}` makes it so again (tests run the
// program in-process), and every change scan starts from a fresh ScanState.
#ifndef KAVRO_NODE_COLLECT_NODEUP1_STATE_H_
#define KAVRO_NODE_COLLECT_NODEUP1_STATE_H_

#include <array>
#include <functional>

#include "node/collect/change_kinds.h"
#include "node/collect/change_writer.h"
#include "node/collect/first_day.h"
#include "node/collect/port_sectors.h"
#include "node/collect/record_window.h"

namespace kavro::nodeup1 {

// What one change scan has read and holds back; a restarted scan reads the
// disk afresh.
struct ScanState {
  std::array<KindWindows, kChangeKindCount> windows;  // each kind's live and baseline file
  PortSectorIndex port_sectors;                       // built at the first port that needs it
  ChangeBatch batch;                                  // the pass's records not yet written
};

struct Nodeup1State {
  int collect_starts = 0;        // how many times step 104 has begun
  LaterNetItems later_settings;  // items 13..31 of KAVRO.NFO
  ChangeBuffers changes;         // one change-record buffer per kind
  ScanState scan;
  // Called for every entity before it is compared; lets tests make the scan
  // fail at a chosen place.
  std::function<void(ChangeKind, int)> scan_probe;
};
Nodeup1State& State();

}  // namespace kavro::nodeup1

#endif  // KAVRO_NODE_COLLECT_NODEUP1_STATE_H_
