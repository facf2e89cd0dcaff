// The unpackers: UNCOMP at the hub, UNCOMP-s at the node, and Pkunzip (see
// README.md). Member names come from another site: a member is only ever
// written below the target directory, and nothing extracted is run.
#ifndef KAVRO_OUTSIDE_UNPACK_H_
#define KAVRO_OUTSIDE_UNPACK_H_

#include <string_view>

namespace kavro {

// UNCOMP ZIP TD: removes what an earlier package left in the current
// directory, then takes in the oldest KAVRO.TMP\KAVRDATA.* (README.md).
int TakeInFiledPackage(std::string_view transfer_dir);

// UNCOMP-s ZIP TD: takes in TD + "KAVRRPLY." + the site in ID and removes
// it; always leaves ZMSMF.HUB (empty without a reply).
int TakeInHubReply(std::string_view transfer_dir);

// Pkunzip ARCHIVE TARGETDIR: extracts every safe member below TARGETDIR.
int ExtractWholeArchive(std::string_view archive, std::string_view target_dir);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_UNPACK_H_
