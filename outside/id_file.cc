#include "outside/id_file.h"

#include "outside/host_files.h"
#include "platform/dos_path.h"
#include "platform/site_id.h"

namespace kavro {

namespace {

constexpr std::string_view kLineEnds = "\r\n\x1a";
constexpr std::string_view kBlanks = " \t";

}  // namespace

std::optional<std::string> ReadSiteId(std::string& problem) {
  std::string text;
  std::string host = HostPath(kIdFileName);
  if (!HostIsFile(host) || !ReadHostFile(host, text)) {
    problem = "No ID file: no site identifier";
    return std::nullopt;
  }
  std::string_view line = text;
  line = line.substr(0, line.find_first_of(kLineEnds));
  size_t first = line.find_first_not_of(kBlanks);
  line = first == std::string_view::npos ? std::string_view() : line.substr(first);
  line = line.substr(0, line.find_last_not_of(kBlanks) + 1);
  if (!IsPlainSiteId(line)) {
    problem = "ID does not hold a plain site identifier";
    return std::nullopt;
  }
  return std::string(line);
}

}  // namespace kavro
