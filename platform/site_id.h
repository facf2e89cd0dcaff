// Site identifiers, the one rule every program and command applies.
//
// A site identifier names a site's files: the filed package
// KAVRO.TMP\KAVRDATA.<site>, the reply KAVRRPLY.<site>, the hub's message file
// MSG\ZMSMF.<site>. It comes from outside (the ID file inside a node's
// package, a home site in User.IO) and becomes a file-name extension and part
// of a command line, so only a plain DOS extension is taken: one to three
// characters, each a letter, a digit or one of ! # $ ' ( ) - @ _ ` { } ~.
// Anything else (blanks, zero bytes, separators, dots, redirections, pipes,
// wildcards, switches) names no site.
#ifndef KAVRO_PLATFORM_SITE_ID_H_
#define KAVRO_PLATFORM_SITE_ID_H_

#include <cstddef>
#include <string_view>

namespace kavro {

constexpr size_t kMaxSiteIdLength = 3;

bool IsPlainSiteId(std::string_view site);

}  // namespace kavro

#endif  // KAVRO_PLATFORM_SITE_ID_H_
