/*
 * Reads the first line of the ID file, trims it and accepts it only if every character passes a
 * fixed set. Failures are returned as a text for the caller to show.
 */
#include "outside/site_id.h"

#include "outside/host_files.h"
#include "platform/dos_path.h"

namespace kavro {

namespace {

constexpr std::string_view kLineEnds = "\r\n\x1a";
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kSiteIdPunctuation = "_-$";

bool IsAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool IsPlainSiteId(std::string_view site) {
  if (site.empty() || site.size() > kMaxSiteIdLength) return false;
  for (char c : site) {
    if (!IsAsciiAlnum(c) && kSiteIdPunctuation.find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::optional<std::string> ReadSiteId(std::string& problem) {
  std::string text;
  std::string host = HostPath(kIdFileName);
  if (!HostIsFile(host) || !ReadHostFile(host, text)) {
    problem = "No ID file: no site identifier";
    return std::nullopt;
  }
  std::string_view line = text;
  // Without a line end, find_first_of gives npos and substr keeps the whole text.
  line = line.substr(0, line.find_first_of(kLineEnds));
  size_t first = line.find_first_not_of(kBlanks);
  line = first == std::string_view::npos ? std::string_view() : line.substr(first);
  // On an empty line find_last_not_of gives npos, and adding 1 wraps to 0, so the line stays empty
  // and is rejected below. " B01 " becomes "B01".
  line = line.substr(0, line.find_last_not_of(kBlanks) + 1);
  if (!IsPlainSiteId(line)) {
    problem = "ID does not hold a plain site identifier";
    return std::nullopt;
  }
  return std::string(line);
}

}  // namespace kavro
