#include "tools/target_time.h"

namespace kavro::timegate {

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string TargetTimeFromTail(std::string_view tail) {
  while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
  while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
  std::string target(tail);
  for (char& c : target) {
    // Only a..z: DOS upper-casing leaves the other bytes as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return target;
}

}  // namespace kavro::timegate
