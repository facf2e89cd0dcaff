// Site identifiers used as file-name extensions.
//
// A site identifier arrives from another site (the ID file in a package, the
// home site of a user in User.IO) and becomes the extension of a file name
// and part of a command line. Only a plain DOS extension is taken: one to
// three characters, each a letter, a digit or one of ! # $ ' ( ) - @ _ ` { } ~.
// Anything else (blanks, zero bytes, separators, dots, redirections, pipes,
// wildcards, switches) names no file.
#ifndef KAVRO_HUB_ROUTER_SITE_NAME_H_
#define KAVRO_HUB_ROUTER_SITE_NAME_H_

#include <cstddef>
#include <string_view>

namespace kavro {

constexpr size_t kMaxSiteExtensionLength = 3;

bool IsPlainSiteExtension(std::string_view site);

}  // namespace kavro

#endif  // KAVRO_HUB_ROUTER_SITE_NAME_H_
