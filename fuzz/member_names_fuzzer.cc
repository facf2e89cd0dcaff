// The member-name checks over any name an archive may carry: a safe path is
// plain components only, whichever separator was used, and checking it again
// changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "outside/member_names.h"
#include "platform/dos_path.h"

namespace kavro::fuzz {
namespace {

constexpr std::string_view kRefused = "/\\:*?\"<>|";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < kFirstPrintable || u == kDelete;
}

std::string Joined(const std::vector<std::string>& parts, char separator) {
  std::string name;
  for (const std::string& part : parts) {
    if (!name.empty()) name.push_back(separator);
    name += part;
  }
  return name;
}

void CheckComponent(const std::string& part) {
  KAVRO_FUZZ_CHECK(IsPlainComponent(part));
  KAVRO_FUZZ_CHECK(part != "." && part != "..");
  KAVRO_FUZZ_CHECK(part.find_first_of(kRefused) == std::string::npos);
  KAVRO_FUZZ_CHECK(std::none_of(part.begin(), part.end(), IsControl));
}

}  // namespace
}  // namespace kavro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavro;
  using namespace kavro::fuzz;
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const auto path = SafeMemberPath(name);
  if (path) {
    KAVRO_FUZZ_CHECK(!path->empty());
    KAVRO_FUZZ_CHECK(name.front() != '/' && name.front() != '\\');
    for (const std::string& part : *path) CheckComponent(part);
    for (char separator : {'/', '\\'})
      KAVRO_FUZZ_CHECK(SafeMemberPath(Joined(*path, separator)) == path);
  }

  // The two separators are one.
  std::string slashed(name);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  KAVRO_FUZZ_CHECK(SafeMemberPath(slashed) == path);
  KAVRO_FUZZ_CHECK(IsDirectoryMember(slashed) == IsDirectoryMember(name));

  const auto top = TopLevelMemberName(name);
  const bool one_plain_file = path && path->size() == 1 && !IsDirectoryMember(name);
  KAVRO_FUZZ_CHECK(top.has_value() == one_plain_file);
  if (top) KAVRO_FUZZ_CHECK(*top == path->front());
  return 0;
}
