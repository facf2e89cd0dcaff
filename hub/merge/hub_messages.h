// The hub's own new message file: the messages filed for site B00.
#ifndef KAVRO_HUB_MERGE_HUB_MESSAGES_H_
#define KAVRO_HUB_MERGE_HUB_MESSAGES_H_

#include <string_view>

namespace kavro::hubup2 {

// The hub's site code is fixed; it is not taken from the settings.
constexpr std::string_view kHubSiteFileName = "MSG\\ZMSMF.B00";
constexpr std::string_view kTakeHubMessagesCommand = "COPY MSG\\ZMSMF.B00 /b ZMSMF.DAT";

// Makes MSG\ZMSMF.B00 the hub's ZMSMF.DAT and, once the copy is in place,
// empties it: the next run distributes ZMSMF.DAT again, so a message left
// in the site file would be filed a second time at every later exchange.
// B00 is created first, so that a run that filed nothing for the hub leaves
// it an empty message file rather than the merged one. Without MSG nothing
// was filed, and the merged file stays to be distributed by a later run.
void TakeHubMessages();

}  // namespace kavro::hubup2

#endif  // KAVRO_HUB_MERGE_HUB_MESSAGES_H_
