// Pkunzip ARCHIVE TARGETDIR: extracts a PKZIP archive, never runs anything.
#include "outside/host_files.h"
#include "outside/unpack.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    kavro::PrintConsoleLine("Usage: Pkunzip archive target-dir");
    return 1;
  }
  return kavro::ExtractWholeArchive(argv[1], argv[2]);
}
