/*
 * Peels the words off both ends of the list: the mode from the front, then an optional host word
 * from the back. Whatever single word is left is the transfer directory.
 */
#include "outside/packer_arguments.h"

#include "outside/host_files.h"

namespace kavro {

namespace {
constexpr std::string_view kModeNo = "NO";
constexpr std::string_view kModeZip = "ZIP";
constexpr std::string_view kHostWord = "HOST";
}  // namespace

std::optional<PackerArguments> ParsePackerArguments(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 3) return std::nullopt;
  PackerArguments parsed;
  if (EqualsCaseBlind(args[0], kModeNo)) {
    parsed.mode = PackerMode::kNo;
  } else if (EqualsCaseBlind(args[0], kModeZip)) {
    parsed.mode = PackerMode::kZip;
  } else {
    return std::nullopt;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (!rest.empty() && EqualsCaseBlind(rest.back(), kHostWord)) {
    parsed.host = true;
    rest.pop_back();
  }
  // Three arguments without a closing HOST still leave two words here, so ZIP A B is rejected,
  // while ZIP A HOST leaves just A.
  if (rest.size() > 1) return std::nullopt;
  if (!rest.empty()) parsed.transfer_dir = rest.front();
  return parsed;
}

std::vector<std::string> ArgumentList(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace kavro
