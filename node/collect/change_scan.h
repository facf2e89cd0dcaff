// The change scan of the node's first stage: every entity of the six main
// game files against its baseline, one change record per changed entity.
#ifndef KAVRO_NODE_COLLECT_CHANGE_SCAN_H_
#define KAVRO_NODE_COLLECT_CHANGE_SCAN_H_

#include <string_view>

#include "node/collect/change_kinds.h"

namespace kavro::nodeup1 {

// Change files emptied (created when missing), in this order; the last two
// are never written.
inline constexpr std::string_view kClearedChangeFiles[] = {
    "ZMCORP.WHT", "ZMUSER.WHT", "ZMSHIP.WHT", "ZMSECT.WHT",
    "ZMPORT.WHT", "ZMPLAN.WHT", "Skarvani.WHT", "ALIENS.WHT",
};

inline constexpr std::string_view kScanTitle = " KAVRO node update: collecting the changes since the last exchange";
constexpr int kTitleRow = 1;
constexpr int kProgressColumn = 30;
constexpr int kRowAfterScan = 8;
constexpr int kScanColour = 7;           // light grey on black
constexpr int kDoneBlockColour = 4;      // steady red
constexpr int kRunningBlockColour = 20;  // blinking red

void ClearChangeFiles();

// Users, ships, sectors, ports (to PortCount + 1), planets, corporations
// (always 50), with the status screen; expects the game configuration read.
void ScanForChanges();

// The number of entities a pass visits.
float PassBound(ChangeKind kind);

}  // namespace kavro::nodeup1

#endif  // KAVRO_NODE_COLLECT_CHANGE_SCAN_H_
