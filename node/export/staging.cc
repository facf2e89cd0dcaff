/*
 * Hands command lines to the interpreter one by one and builds the packer's line by plain joining,
 * so a suffix must bring its own leading blank.
 */
#include "node/export/staging.h"

#include "lib/gamedata/outside_command.h"

namespace kavro {

namespace {
constexpr std::string_view kPackCommand = "COMPRESS ZIP ";
}  // namespace

void RunCommandList(std::span<const std::string_view> lines) {
  for (std::string_view line : lines) RunCommandLine(line);
}

std::string PackCommandLine(std::string_view transfer_dir, std::string_view suffix) {
  std::string line(kPackCommand);
  line += transfer_dir;
  line += suffix;
  return line;
}

}  // namespace kavro
