#include "lib/gamedata/site_files.h"

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "platform/site_id.h"

namespace kavro {

std::string SiteFileName(std::string_view site) {
  std::string name(kSiteFilePrefix);
  name += site;
  return name;
}

std::string RecipientHomeSite(const MessageRecord& message) {
  {
    StepScope library(kUserIOStep);
    ReadUserIO(static_cast<float>(message.I16(MessageRecord::kRecipientUser)));
  }
  return Game().user_io.Text(UserIORecord::kHomeSiteId, UserIORecord::kHomeSiteIdWidth);
}

void OpenSiteFile(std::string_view site) {
  CloseFile(kSiteFileChannel);
  if (!IsPlainSiteId(site)) {
    Raise(kBadFileName);
    return;
  }
  if (!OpenFile(SiteFileName(site), kSiteFileChannel, FileMode::kBinary)) return;
  SetPosition(kSiteFileChannel, FileLength(kSiteFileChannel) + 1);
}

}  // namespace kavro
