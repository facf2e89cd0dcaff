// UNCOMP ZIP TD, the hub's unpacker: takes in one filed node package.
#include "outside/host_files.h"
#include "outside/packer_arguments.h"
#include "outside/unpack.h"

int main(int argc, char** argv) {
  auto args = kavro::ParsePackerArguments(kavro::ArgumentList(argc, argv));
  if (!args || args->mode != kavro::PackerMode::kZip || args->host) {
    kavro::PrintConsoleLine("Usage: UNCOMP ZIP transfer-dir");
    return 1;
  }
  return kavro::TakeInFiledPackage(args->transfer_dir);
}
