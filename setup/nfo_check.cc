#include "setup/nfo_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/net_config.h"
#include "platform/dos_path.h"
#include "platform/site_id.h"

namespace kavro::setup {

namespace {

namespace fs = std::filesystem;

constexpr size_t kSiteIdLength = 3;  // a player's home site in User.IO is three bytes
constexpr int kShownLineNumbers = 5;

// The failure code of the last file-layer call that failed, 0 for none.
int& LastFailure() {
  static int code = 0;
  return code;
}

void RecordFailuresAndGoOn() {
  FailureRule rule;
  rule.matches = AnyStep();
  rule.outcome = RuleOutcome::kSkip;
  rule.action = [](const Fault& fault) { LastFailure() = fault.code; };
  Runtime::Get().InstallRules({rule});
}

// The file as the reader sees it: up to its first Ctrl-Z.
std::string RawText(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  std::string text = out.str();
  const size_t ctrl_z = text.find(kCtrlZ);
  if (ctrl_z != std::string::npos) text.resize(ctrl_z);
  return text;
}

// Numbers of the lines that end in LF alone.
std::vector<int> BareLineFeedLines(const std::string& text) {
  std::vector<int> lines;
  int line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kLf) continue;
    if (i == 0 || text[i - 1] != kCr) lines.push_back(line);
    ++line;
  }
  return lines;
}

std::string LineList(const std::vector<int>& lines) {
  std::string list;
  for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kShownLineNumbers); ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(lines[i]);
  }
  if (lines.size() > static_cast<size_t>(kShownLineNumbers)) list += ", ...";
  return list;
}

// Lines after the last one that holds anything but blanks: the reader skips
// them in search of an item and finds the end of the file.
int TrailingEmptyLines(const std::string& text) {
  const size_t last = text.find_last_not_of(std::string(" \r\n\0", 4));
  const std::string_view tail =
      last == std::string::npos ? std::string_view(text) : std::string_view(text).substr(last + 1);
  int line_ends = 0;
  for (char c : tail) line_ends += c == kLf ? 1 : 0;
  return last == std::string::npos ? line_ends : std::max(0, line_ends - 1);
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Which setting says where a DOS directory lies on this disk.
std::string PlaceOf(const std::string& dos_dir) {
  const std::string root = EnvOr("KAVRO_ROOT", "/");
  if (dos_dir.size() >= 2 && dos_dir[1] == ':' && std::isalpha(static_cast<unsigned char>(dos_dir[0]))) {
    const std::string drive = std::string("KAVRO_DRIVE_") +
                              static_cast<char>(std::toupper(static_cast<unsigned char>(dos_dir[0])));
    if (std::getenv(drive.c_str()) != nullptr && *std::getenv(drive.c_str()) != '\0') {
      return drive + "=" + std::getenv(drive.c_str()) + " stands for " + dos_dir.substr(0, 2) + "\\";
    }
    return drive + " is not set, so " + dos_dir.substr(0, 2) + "\\ is KAVRO_ROOT=" + root;
  }
  if (!dos_dir.empty() && (dos_dir[0] == '\\' || dos_dir[0] == '/')) {
    return "KAVRO_ROOT=" + root + " stands for \\" +
           (std::getenv("KAVRO_ROOT") == nullptr ? " (KAVRO_ROOT is not set)" : "");
  }
  return "it is taken from the game directory";
}

// False when the file has no CR LF at all: its items then mean nothing.
bool CheckLineEnds(const std::string& text, NfoCheck& check) {
  const std::vector<int> bare = BareLineFeedLines(text);
  if (bare.empty()) return true;
  if (text.find(kCr) == std::string::npos) {
    check.problems.push_back(
        "Its lines end in LF alone, as Linux editors write them. The programs end an item only at "
        "CR LF or a comma, so they read the whole file as one long item. Give every line a CR LF "
        "end, for instance: sed -i 's/\\r*$/\\r/' KAVRO.NFO");
    return false;
  }
  check.problems.push_back("Line(s) " + LineList(bare) +
                           " end in LF alone; the programs read each such line and the next as "
                           "one item. End them with CR LF.");
  return true;
}

void CheckItemCount(const std::string& text, NfoCheck& check) {
  const int count = static_cast<int>(check.items.size());
  if (count >= kNetConfigItemCount) return;
  check.problems.push_back("It holds " + std::to_string(count) +
                           " item(s) as the programs read it. They need 31, and stop with "
                           "\"Input past end of file\" (\"unexpected Error:  62 ...\") when "
                           "fewer are there.");
  const int empty = TrailingEmptyLines(text);
  if (empty > 0 && text.find(kCr) != std::string::npos) {
    check.problems.push_back(
        "Its last " + std::to_string(empty) +
        " line(s) are empty, and empty lines at the end of the file are no items: the reader "
        "looks for one more item and finds the end of the file. Write an empty item there as "
        "\"\" (two double quotes).");
  }
}

void CheckSiteId(NfoCheck& check) {
  if (check.items.size() < static_cast<size_t>(kSiteIdItem)) return;
  const std::string& site = check.items[kSiteIdItem - 1];
  if (!IsPlainSiteId(site)) {
    check.problems.push_back(
        "Item 1, the site identifier, reads as " + ShownItem(site) +
        ". It names the site's packages and message files (KAVRDATA.<site>, KAVRRPLY.<site>, "
        "MSG\\ZMSMF.<site>), so it must be 1 to 3 letters, digits or ! # $ ' ( ) - @ _ ` { } ~.");
    return;
  }
  if (site.size() != kSiteIdLength) {
    check.problems.push_back(
        "Item 1, the site identifier, is " + ShownItem(site) +
        ". A player's home site in User.IO has 3 characters, so no player would count as this "
        "site's own: use 3 characters.");
    return;
  }
  check.notes.push_back("Site identifier (item 1): " + site + ".");
}

void CheckTransferDir(NfoCheck& check) {
  if (check.items.size() < static_cast<size_t>(kTransferDirItem)) return;
  const std::string& dir = check.items[kTransferDirItem - 1];
  if (dir.empty()) {
    check.notes.push_back(
        "Transfer directory (item 10): empty, so packages and replies lie in the game directory.");
    return;
  }
  if (dir.back() != '\\' && dir.back() != '/') {
    check.problems.push_back(
        "Item 10, the transfer directory, is " + ShownItem(dir) +
        ". The programs put the package's name right after it (" + dir +
        "KAVRDATA.DAT), so it must end with a backslash, as \\XFER\\ or C:\\XFER\\ do.");
    return;
  }
  std::error_code error;
  const std::string host =
      WithoutTrailingSlash(fs::absolute(HostPath(dir), error).lexically_normal().string());
  if (HostIsDirectory(host)) {
    check.notes.push_back("Transfer directory (item 10): " + dir + ", which is " + host +
                          " on this disk.");
    return;
  }
  check.problems.push_back("Item 10, the transfer directory " + dir + ", is " + host +
                           " on this disk (" + PlaceOf(dir) + "), and that directory does not "
                           "exist: packages and replies cannot be written there.");
  check.missing_transfer_dir = host;
}

}  // namespace

std::string ShownItem(const std::string& item) {
  std::string shown = "\"";
  for (char c : item) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == kCr) shown += "<CR>";
    else if (c == kLf) shown += "<LF>";
    else if (c == '\t') shown += "<TAB>";
    else if (byte < ' ' || byte == 127) shown += "<byte " + std::to_string(byte) + ">";
    else shown += c;
  }
  return shown + "\"";
}

NfoCheck CheckNfo() {
  NfoCheck check;
  RecordFailuresAndGoOn();
  LastFailure() = 0;
  CloseFile(kNetConfigChannel);
  if (!OpenFile(kNetConfigFileName, kNetConfigChannel, FileMode::kInput)) {
    if (LastFailure() == kFileNotFound) {
      check.problems.push_back(
          "There is no KAVRO.NFO in the game directory. Write one: 31 lines ending in CR LF, "
          "line 1 the site identifier, line 2 YES on a node's first day (else NO), line 10 the "
          "transfer directory (\\XFER\\, C:\\XFER\\ or an empty line).");
    } else {
      check.problems.push_back("KAVRO.NFO cannot be read: " +
                               std::string(FailureMessage(LastFailure())) + ".");
    }
    return check;
  }
  check.found = true;
  for (int i = 1; i <= kNetConfigItemCount; ++i) {
    std::string item;
    if (!ReadItem(kNetConfigChannel, item)) break;
    check.items.push_back(item);
  }
  CloseFile(kNetConfigChannel);

  const std::string text = RawText(HostPath(kNetConfigFileName));
  const bool has_lines = CheckLineEnds(text, check);
  CheckItemCount(text, check);
  if (has_lines) {
    CheckSiteId(check);
    CheckTransferDir(check);
  }
  if (check.items.size() == static_cast<size_t>(kNetConfigItemCount)) {
    check.notes.insert(check.notes.begin(), "31 items.");
  }
  return check;
}

}  // namespace kavro::setup
