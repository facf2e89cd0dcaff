#include "platform/site_id.h"

namespace kavro {

namespace {

constexpr std::string_view kExtensionPunctuation = "!#$'()-@_`{}~";

bool IsExtensionCharacter(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  return kExtensionPunctuation.find(c) != std::string_view::npos;
}

}  // namespace

bool IsPlainSiteId(std::string_view site) {
  if (site.empty() || site.size() > kMaxSiteIdLength) return false;
  for (char c : site) {
    if (!IsExtensionCharacter(c)) return false;
  }
  return true;
}

}  // namespace kavro
