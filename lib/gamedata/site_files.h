// The hub's message file of each site, MSG\ZMSMF.<site>, and how a message
// finds its site: the home site of its recipient in User.IO. Both builds of
// the hub's second stage file every message this way; each appends its own
// form of the message.
#ifndef KAVRO_GAMEDATA_SITE_FILES_H_
#define KAVRO_GAMEDATA_SITE_FILES_H_

#include <string>
#include <string_view>

#include "lib/gamedata/records.h"

namespace kavro {

constexpr std::string_view kMessageDirectory = "MSG";
constexpr std::string_view kSiteFilePrefix = "MSG\\ZMSMF.";

constexpr int kSiteFileChannel = 2;
constexpr int kMergedMessagesChannel = 3;  // ZMSMF.DAT, 186-byte records, while filing
constexpr int kUserIOStep = 11;  // ReadUserIO reports under this step

// "MSG\ZMSMF." followed by the site text.
std::string SiteFileName(std::string_view site);

// The 3 bytes of the recipient's HomeSiteId (blanks and zero bytes
// included), read from User.IO record RecipientUser + 1 under step 11.
std::string RecipientHomeSite(const MessageRecord& message);

// Opens the site's file on channel 2 so that writing goes after its last
// byte (created when missing). A site text that is not a plain extension
// names no file: it fails with code 64, like a name the disk rejects.
void OpenSiteFile(std::string_view site);

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_SITE_FILES_H_
