#include "hub/merge/distribution.h"

#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/number_text.h"
#include "lib/gamedata/records.h"
#include "lib/gamedata/site_files.h"
#include "platform/site_id.h"

namespace kavro::hubup2 {

void AppendRawRecord(int64_t record) {
  SetPosition(kRawMessagesChannel, (record - 1) * static_cast<int64_t>(kMessageRecordLength) + 1);
  static std::string bytes;  // kept from letter to letter, so no memory is asked for each time
  ReadBytes(kRawMessagesChannel, kMessageRecordLength, bytes);
  WriteBytes(kSiteFileChannel, bytes);
}

void DistributeMessages(Distribution& d, bool advance) {
  MessageRecord message;
  for (;;) {
    if (advance) {
      Step(kNextMessageStep);
      d.index += 1;
    }
    advance = true;
    if (d.index > d.limit) break;
    Step(kReadMessageStep);
    const int64_t record = RoundToRecordNumber(d.index);
    GetRecord(kMergedMessagesChannel, record, message.data(), MessageRecord::kLength);
    const std::string site = RecipientHomeSite(message);
    Step(kFileMessageStep);
    if (!IsPlainSiteId(site) && Runtime::Get().ResumesAt(kBadFileName, kNextMessageStep)) {
      // The rule for a site that names no file goes on with the next
      // message; so does the loop, without unwinding to get there.
      CloseFile(kSiteFileChannel);
      continue;
    }
    OpenSiteFile(site);
    AppendRawRecord(record);
  }
  Step(kNextMessageStep);
}

}  // namespace kavro::hubup2
