/*
 * Counts message blocks, lists the users of this site and saves the change counters, working
 * through files opened by channel number. The count and the counters live in function-local
 * statics handed out by reference, so callers read and set the same object. WriteUserOld depends
 * on the user count and the site settings having been loaded before it runs.
 */
#include "lib/gamedata/messages.h"

#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/net_config.h"
#include "lib/gamedata/records.h"

namespace kavro {

namespace {
// CountMessageRecords carries these step numbers in every program.
constexpr int kCountOpenStep = 1010;
constexpr int kCountReadStep = 10;
constexpr int kCountCloseStep = 11;
constexpr int kMessageChannel = 1;
// Same number as kMessageChannel, so SaveChangeCounts closes the channel before opening its own
// file.
constexpr int kChangeCountChannel = 1;
}  // namespace

float& MessageCount() {
  static float count = 0;
  return count;
}

ChangeCounts& Counts() {
  static ChangeCounts counts;
  return counts;
}

void CountMessageRecords() {
  StepScope scope(kCountOpenStep);
  OpenFile(kMessageFileName, kMessageChannel, FileMode::kBinary);
  MessageCount() = 0;
  Step(kCountReadStep);
  std::string block;
  for (;;) {
    block.clear();
    if (!ReadBytes(kMessageChannel, kMessageRecordLength, block)) break;
    // A partial last block ends the count without being added: 600 bytes give 3 blocks of 186 and
    // 42 bytes left over.
    if (block.size() < kMessageRecordLength) break;
    MessageCount() += 1;
  }
  Step(kCountCloseStep);
  CloseFile(kMessageChannel);
}

void WriteUserOld() {
  CloseFile(kUserOldChannel);
  OpenFile(kUserOldFileName, kUserOldChannel, FileMode::kOutput);
  const float bound = UserCount();
  for (float user = 1; user <= bound; ++user) {
    ReadUserIO(user);
    const std::string home =
        Game().user_io.Text(UserIORecord::kHomeSiteId, UserIORecord::kHomeSiteIdWidth);
    // home is exactly 3 bytes, padding included, so a SiteId of any other length matches nobody.
    if (home == Settings().SiteId()) WriteNumber(kUserOldChannel, user);
  }
  WriteText(kUserOldChannel, kListEnd);
  CloseFile(kUserOldChannel);
}

void SaveChangeCounts() {
  CloseFile(kChangeCountChannel);
  OpenFile(kChangeCountFileName, kChangeCountChannel, FileMode::kOutput);
  const ChangeCounts& c = Counts();
  for (float count : {c.user, c.corp, c.planet, c.port, c.sector, c.ship}) {
    WriteNumber(kChangeCountChannel, count);
  }
  CloseFile(kChangeCountChannel);
}

}  // namespace kavro
