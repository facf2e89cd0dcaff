// Whether a package carries a site identifier, read straight from the
// archive: the hub's router deletes an arrived package only when it carries
// none, not when unpacking it failed for want of disk space.
#ifndef KAVRO_OUTSIDE_PACKAGE_ID_H_
#define KAVRO_OUTSIDE_PACKAGE_ID_H_

#include <string>

namespace kavro {

// True when the archive at `host_path` holds a top-level ID whose first item
// is a plain site identifier.
bool PackageCarriesSiteId(const std::string& host_path);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_PACKAGE_ID_H_
