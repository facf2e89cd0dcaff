// NODEUP1, the node's first stage: settings and counts, presence checks,
// the change scan, the site identifier for the package, the change counts,
// the packing command and the hand-over to NODEUP2.OVR.
//
//   step  what
//   0     the statements before step 101
//   101   CheckGameFilesPresent with its closing of every file
//   102   Skarvani.dat opened for input and closed
//   103   aliens.dat opened for input and closed
//   104   closings, KAVRO.ASD/ARV deleted, ID and its copy, COMPRESS NO,
//         hand-over
//   1010  the seven presence tests and their closings of channel 1
//   1011  ReadGameConfig, ReadNetConfigFirstDay, the last closing of
//         CheckGameFilesPresent, ClearChangeFiles, ScanForChanges,
//         SaveChangeCounts
#ifndef KAVRO_NODE_COLLECT_NODE_STAGE1_H_
#define KAVRO_NODE_COLLECT_NODE_STAGE1_H_

#include <string_view>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/game_files.h"

namespace kavro::nodeup1 {

// Step numbers, as the failure line shows them.
constexpr int kStepStart = 0;
constexpr int kStepCheckGameFiles = 101;
constexpr int kStepSkarvani = 102;
constexpr int kStepAliens = 103;
constexpr int kStepCollect = 104;
constexpr int kStepPresenceTests = 1010;  // inside CheckGameFilesPresent
constexpr int kStepProcedures = 1011;     // settings, configuration, scan, change counts

// A failure that recurs at every restart of step 104 ends the run after
// this many restarts.
constexpr int kMaxStep104Restarts = 3;

inline constexpr std::string_view kSkarvaniFile = "Skarvani.dat";
inline constexpr std::string_view kAliensFile = "aliens.dat";
inline constexpr std::string_view kIdFile = "ID";
inline constexpr std::string_view kDeleteAsdCommand = "if exist KAVRO.ASD DEL KAVRO.ASD";
inline constexpr std::string_view kDeleteArvCommand = "if exist KAVRO.ARV DEL KAVRO.ARV";
inline constexpr std::string_view kCopyIdCommand = "Copy ID \\KAVRO.TMP";
inline constexpr std::string_view kPackCommand = "COMPRESS NO ";
inline constexpr std::string_view kNextStage = "NODEUP2.OVR";
inline constexpr std::string_view kProgramName = "NODEUP1";

// UnexpectedErrorHandler's rules, first match wins.
FailureRules UnexpectedErrorHandler();

// The library's presence check, then every file closed (under step 1011).
void CheckGameFilesPresentAndCloseAll();

// The main program.
void RunNodeStage1();

// Back to the state of a fresh run (tests run the program in-process).
void ResetNodeStage1();

}  // namespace kavro::nodeup1

#endif  // KAVRO_NODE_COLLECT_NODE_STAGE1_H_
