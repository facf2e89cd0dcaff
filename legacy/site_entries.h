// The older hub build's distribution: every message of ZMSMF.DAT, read on
// channel 3, is appended as a six-piece entry (site_entry.h) to
// MSG\ZMSMF.<home site of its recipient>. ZMSMF.DAT itself is left as it is.
#ifndef KAVRO_LEGACY_SITE_ENTRIES_H_
#define KAVRO_LEGACY_SITE_ENTRIES_H_

namespace kavro::legacy {

// Files messages 1 to `limit` (every whole record of ZMSMF.DAT is a
// message). A failed User.IO read or a site file that cannot be opened is
// not passed over: it fails the run there, and what was filed before stays.
void FileSiteEntries(float limit);

}  // namespace kavro::legacy

#endif  // KAVRO_LEGACY_SITE_ENTRIES_H_
