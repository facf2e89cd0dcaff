// The message count, the local-user list USER.OLD and the change-count file
// Rlength.DAT.
#ifndef KAVRO_GAMEDATA_MESSAGES_H_
#define KAVRO_GAMEDATA_MESSAGES_H_

#include <string_view>

namespace kavro {

constexpr std::string_view kMessageFileName = "ZMSMF.DAT";
constexpr std::string_view kUserOldFileName = "USER.OLD";
constexpr std::string_view kChangeCountFileName = "Rlength.DAT";
constexpr int kUserOldChannel = 2;
constexpr std::string_view kListEnd = "-1";  // last line of USER.OLD and the free-slot lists

// Number of whole 186-byte blocks in ZMSMF.DAT (created empty when missing).
// Opens channel 1 without closing it first (code 55 when it is open).
// Steps: 1010 for the opening, 10 for the reading, 11 for the closing.
void CountMessageRecords();
float& MessageCount();  // held in LibraryState (library_state.h)

// USER.OLD: every user 1..UserCount whose HomeSiteId equals SiteId, as number
// items one per line, then "-1".
void WriteUserOld();

// The six change counters, in the order of Rlength.DAT.
struct ChangeCounts {
  float user = 0;
  float corp = 0;
  float planet = 0;
  float port = 0;
  float sector = 0;
  float ship = 0;
};
ChangeCounts& Counts();  // held in LibraryState (library_state.h)

// Rlength.DAT: the six counters as number items, one per line.
void SaveChangeCounts();

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_MESSAGES_H_
