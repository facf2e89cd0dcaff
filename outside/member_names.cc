/*
 * Decides which archive member names may become files. SafeMemberPath refuses bad names and splits
 * the others into components, and TopLevelMemberName narrows that to single-component file names.
 */
#include "outside/member_names.h"

namespace kavro {

namespace {

constexpr std::string_view kForbiddenCharacters = ":*?\"<>|";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool HasForbiddenCharacter(std::string_view name) {
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and would wrongly count as control
    // characters.
    auto u = static_cast<unsigned char>(c);
    if (u < kFirstPrintable || u == kDelete) return true;
    if (kForbiddenCharacters.find(c) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> SafeMemberPath(std::string_view member_name) {
  // A leading separator must be caught here, because the split below drops empty parts and would
  // turn "/ID" into "ID".
  if (member_name.empty() || IsSeparator(member_name.front())) return std::nullopt;
  if (HasForbiddenCharacter(member_name)) return std::nullopt;
  std::vector<std::string> components;
  size_t start = 0;
  // For "a/b" the parts start at 0 and 2, then start becomes 4 and the loop ends.
  while (start <= member_name.size()) {
    size_t end = start;
    while (end < member_name.size() && !IsSeparator(member_name[end])) ++end;
    std::string_view part = member_name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") components.emplace_back(part);
    start = end + 1;
  }
  if (components.empty()) return std::nullopt;
  return components;
}

bool IsDirectoryMember(std::string_view member_name) {
  return !member_name.empty() && IsSeparator(member_name.back());
}

std::optional<std::string> TopLevelMemberName(std::string_view member_name) {
  // Checked before the split, which would reduce "ID/" to "ID".
  if (IsDirectoryMember(member_name)) return std::nullopt;
  auto path = SafeMemberPath(member_name);
  if (!path || path->size() != 1) return std::nullopt;
  return path->front();
}

}  // namespace kavro
