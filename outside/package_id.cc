#include "outside/package_id.h"

#include <string_view>

#include "outside/host_files.h"
#include "outside/id_file.h"
#include "outside/member_names.h"
#include "outside/zip_archive.h"
#include "platform/site_id.h"

namespace kavro {

namespace {

// An ID is one short line; more is not read.
constexpr size_t kLongestIdRead = 256;
constexpr std::string_view kItemEnds = ",\r\n\x1a";
constexpr std::string_view kBlanks = " \t\"";  // quotes too: a quoted item is taken as it stands

std::string_view FirstItem(std::string_view text) {
  text = text.substr(0, text.find_first_of(kItemEnds));
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

}  // namespace

bool PackageCarriesSiteId(const std::string& host_path) {
  ZipReader reader;
  std::string error;
  if (!reader.Open(host_path, error)) return false;
  for (const ZipMember& member : reader.members()) {
    const std::optional<std::string> name = TopLevelMemberName(member.name);
    if (!name || !EqualsCaseBlind(*name, kIdFileName)) continue;
    std::string bytes;
    return ReadMemberBytes(reader, member, kLongestIdRead, bytes) && IsPlainSiteId(FirstItem(bytes));
  }
  return false;
}

}  // namespace kavro
