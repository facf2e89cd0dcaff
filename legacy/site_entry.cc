#include "legacy/site_entry.h"

#include "lib/gamedata/number_text.h"

namespace kavro::legacy {

std::string SiteEntry(const MessageRecord& message) {
  std::string entry;
  // Room for the longest case, 76 + 85 + 7 + 7 + 12 + 9 bytes.
  entry.reserve(kLongestEntryLength);
  entry += message.Text(kEntryHead, kEntryHeadWidth);
  entry += message.Text(MessageRecord::kMsgText2, MessageRecord::kMsgText2Width);
  entry += WholeItem(message.I16(MessageRecord::kRecipientUser));
  entry += WholeItem(message.I16(kEntrySecondNumber));
  entry += message.Text(kEntryMiddle, kEntryMiddleWidth);
  entry += message.Text(kEntryTail, kEntryTailWidth);
  return entry;
}

}  // namespace kavro::legacy
