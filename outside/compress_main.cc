// COMPRESS NO TD | COMPRESS ZIP TD | COMPRESS ZIP TD HOST
#include "outside/compress.h"
#include "outside/host_files.h"
#include "outside/packer_arguments.h"

int main(int argc, char** argv) {
  auto args = kavro::ParsePackerArguments(kavro::ArgumentList(argc, argv));
  if (!args) {
    kavro::PrintConsoleLine("Usage: COMPRESS NO|ZIP transfer-dir [HOST]");
    return 1;
  }
  if (args->mode == kavro::PackerMode::kNo) return kavro::StageNodeFiles(args->transfer_dir);
  if (args->host) return kavro::PackHubReply(args->transfer_dir);
  return kavro::PackNodePackage(args->transfer_dir);
}
