// The command lines of the packers and unpackers:
//   COMPRESS NO TD | COMPRESS ZIP TD [HOST] | UNCOMP ZIP TD | UNCOMP-s ZIP TD
// where TD, the transfer directory prefix, may be empty and then is missing
// from the split arguments ("COMPRESS ZIP  HOST" arrives as ZIP, HOST).
#ifndef KAVRO_OUTSIDE_PACKER_ARGUMENTS_H_
#define KAVRO_OUTSIDE_PACKER_ARGUMENTS_H_

#include <optional>
#include <string>
#include <vector>

namespace kavro {

enum class PackerMode { kNo, kZip };

struct PackerArguments {
  PackerMode mode = PackerMode::kZip;
  std::string transfer_dir;  // a DOS prefix, resolved with HostPath
  bool host = false;
};

// nullopt for a line that is none of the forms above.
std::optional<PackerArguments> ParsePackerArguments(const std::vector<std::string>& args);

// argv[1..] as strings.
std::vector<std::string> ArgumentList(int argc, char** argv);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_PACKER_ARGUMENTS_H_
