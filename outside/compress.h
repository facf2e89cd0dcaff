// COMPRESS, the packer (see README.md for what each mode takes and leaves).
#ifndef KAVRO_OUTSIDE_COMPRESS_H_
#define KAVRO_OUTSIDE_COMPRESS_H_

#include <string_view>

namespace kavro {

// COMPRESS NO TD: copies the node's change files, Rlength.DAT and ID into
// KAVRO.TMP (made when missing), after finishing what an unfinished packing
// left (README.md).
int StageNodeFiles(std::string_view transfer_dir);

// COMPRESS ZIP TD: packs KAVRO.TMP into TD + "KAVRDATA.DAT", then removes the
// packed files (and the node's NEWUSER.IO once it travels in the package).
int PackNodePackage(std::string_view transfer_dir);

// COMPRESS ZIP TD HOST: packs the hub's reply for the node named in ID into
// TD + "KAVRRPLY." + site, then empties MSG\ZMSMF.<site>.
int PackHubReply(std::string_view transfer_dir);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_COMPRESS_H_
