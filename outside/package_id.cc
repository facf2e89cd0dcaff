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
constexpr char kCtrlZ = 26;
constexpr char kQuote = '"';

// The first item as SORTPKG's item read takes it (lib/gamedata/files.cc,
// ReadItemText): the text ends at its first Ctrl-Z; blanks and zero bytes
// before the item are skipped; a quoted item runs to the next quote; a plain
// one to a comma or CR (an LF stays in it), its zero bytes dropped, blanks
// and tabs cut from its start and blanks from its end.
std::string FirstItem(std::string_view text) {
  text = text.substr(0, text.find(kCtrlZ));
  const size_t first = text.find_first_not_of(std::string_view(" \0", 2));
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  const bool quoted = text.front() == kQuote;
  if (quoted) text.remove_prefix(1);
  text = text.substr(0, quoted ? text.find(kQuote) : text.find_first_of(",\r"));
  std::string item;
  for (char c : text) {
    if (c != '\0') item.push_back(c);
  }
  if (quoted) return item;
  const size_t start = item.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  item.erase(0, start);
  item.erase(item.find_last_not_of(' ') + 1);
  return item;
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
