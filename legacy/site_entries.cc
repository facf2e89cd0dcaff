#include "legacy/site_entries.h"

#include <string>

#include "legacy/site_entry.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/number_text.h"
#include "lib/gamedata/records.h"
#include "lib/gamedata/site_files.h"

namespace kavro::legacy {

void FileSiteEntries(float limit) {
  MessageRecord message;
  // Records count from 1, so a limit of 0 files nothing.
  for (float index = 1; index <= limit; index += 1) {
    GetRecord(kMergedMessagesChannel, RoundToRecordNumber(index), message.data(),
              MessageRecord::kLength);
    const std::string site = RecipientHomeSite(message);
    OpenSiteFile(site);
    WriteBytes(kSiteFileChannel, SiteEntry(message));
  }
}

}  // namespace kavro::legacy
