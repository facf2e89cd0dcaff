// HUBUP1, the hub's first stage: counts and settings, the new-game marker,
// presence checks, the node's package unpacked, free-slot lists and change
// counts, the six change files applied, new players admitted, and the
// hand-over to HUBUP2.OVR (reached only through the failure rules).
//
//   step  what
//   205   ReadGameConfig, ReadNetConfig (and every record read,
//         LoadChangeCounts)
//   425   NEWGAME.IO read, and deleted unless dated today
//   426   nothing: the place where step 101 begins
//   101   CheckGameFilesPresent (its statements fail under 1010)
//   102   Skarvani.dat opened for input and closed
//   103   aliens.dat opened for input and closed
//   104   USER.IO opened for input and closed
//   105   UNCOMP ZIP + TransferDir, ScanUnusedRecords, LoadChangeCounts, BAMN
//   299   ApplyChangeFile ZMSECT.WHT
//   300   TEST, ApplyChangeFile ZMPORT.WHT
//   301   ApplyChangeFile ZMPLAN.WHT
//   302   ApplyChangeFile ZMCORP.WHT
//   303   ApplyChangeFile ZMUSER.WHT
//   304   ApplyChangeFile ZMSHIP.WHT
//   209   YO, AdmitNewUsers (never returns)
//   111   every file closed, HUBUP2.OVR in place of this program
#ifndef KAVRO_HUB_APPLY_HUB_STAGE1_H_
#define KAVRO_HUB_APPLY_HUB_STAGE1_H_

#include <string_view>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/game_files.h"

namespace kavro::hubup1 {

// Step numbers, as the failure line shows them.
constexpr int kStepStart = 0;           // the statements before step 425
constexpr int kStepNewGame = 425;
constexpr int kStepPresence = 426;      // holds nothing; step 101 starts here
constexpr int kStepCheckFiles = 101;
constexpr int kStepSkarvani = 102;
constexpr int kStepAliens = 103;
constexpr int kStepUserIO = 104;
constexpr int kStepUnpack = 105;
constexpr int kStepSectors = 299;
constexpr int kStepPorts = 300;
constexpr int kStepPlanets = 301;
constexpr int kStepCorps = 302;
constexpr int kStepUsers = 303;
constexpr int kStepShips = 304;
constexpr int kStepAdmit = 209;
constexpr int kStepHandOver = 111;
constexpr int kStepSettings = 205;      // inside ReadGameConfig and ReadNetConfig
constexpr int kStepMissingFiles = 1010;

inline constexpr std::string_view kProgramName = "HUBUP1";
inline constexpr std::string_view kNewGameFile = "NEWGAME.IO";
constexpr int kNewGameChannel = 50;
inline constexpr std::string_view kSkarvaniFile = "Skarvani.dat";
inline constexpr std::string_view kAliensFile = "aliens.dat";
inline constexpr std::string_view kUserIOCheckName = "USER.IO";
inline constexpr std::string_view kUserIOCreateName = "user.io";
constexpr size_t kUserIOFirstPiece = 26500;  // 500 zero records of 93 bytes,
constexpr size_t kUserIOSecondPiece = 20000; // written in two pieces
inline constexpr std::string_view kUnpackCommand = "UNCOMP ZIP ";
inline constexpr std::string_view kNextStage = "HUBUP2.OVR";

// UnexpectedErrorHandler's eight rules, first match wins.
FailureRules UnexpectedErrorHandler();

// The main program.
void HubApplyMain();

// Back to the state of a fresh run (tests run parts in-process).
void ResetHubStage1();

}  // namespace kavro::hubup1

#endif  // KAVRO_HUB_APPLY_HUB_STAGE1_H_
