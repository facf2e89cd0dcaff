// UNCOMP-s ZIP TD, the node's unpacker: takes in the hub's reply.
#include "outside/host_files.h"
#include "outside/packer_arguments.h"
#include "outside/unpack.h"

int main(int argc, char** argv) {
  auto args = kavro::ParsePackerArguments(kavro::ArgumentList(argc, argv));
  if (!args || args->mode != kavro::PackerMode::kZip || args->host) {
    kavro::PrintConsoleLine("Usage: UNCOMP-s ZIP transfer-dir");
    return 1;
  }
  return kavro::TakeInHubReply(args->transfer_dir);
}
