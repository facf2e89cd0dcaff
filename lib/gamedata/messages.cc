#include "lib/gamedata/messages.h"

#include <algorithm>
#include <cstdint>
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
constexpr int kChangeCountChannel = 1;
constexpr int64_t kLargestOneByOneCount = int64_t{1} << 24;
}  // namespace

void CountMessageRecords() {
  StepScope scope(kCountOpenStep);
  const bool opened = OpenFile(kMessageFileName, kMessageChannel, FileMode::kBinary);
  MessageCount() = 0;
  Step(kCountReadStep);
  if (opened) {
    // The whole blocks that reading 186 bytes at a time counts, from the
    // length alone; a float32 count raised by one stops growing at 2^24.
    const int64_t blocks = FileLength(kMessageChannel) / static_cast<int64_t>(kMessageRecordLength);
    MessageCount() = static_cast<float>(std::min(blocks, kLargestOneByOneCount));
  } else {
    // A rule skipped the failed opening: the reading meets whatever channel
    // 1 holds, and fails or counts as it does.
    std::string block;
    while (ReadBytes(kMessageChannel, kMessageRecordLength, block) &&
           block.size() == kMessageRecordLength) {
      MessageCount() += 1;
    }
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
