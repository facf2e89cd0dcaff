// kavro-world: the sample world of the demo.
//   kavro-world build <root>                  three game directories under <root>
//   kavro-world play <game dir> <site> <round> the site's players between two exchanges
//   kavro-world summary <root>                what each site holds now
#include <iostream>
#include <string>

#include "tests/world_builder.h"

int main(int argc, char** argv) {
  using namespace kavro::world;
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "build" && argc == 3) {
    BuildWorld(argv[2]);
    return 0;
  }
  if (command == "play" && argc == 5) {
    const std::string site = argv[3];
    const int round = std::stoi(argv[4]);
    if (site == kHubSite) PlayHubRound(argv[2], round);
    else PlayNodeRound(argv[2], site, round);
    return 0;
  }
  if (command == "summary" && argc == 3) {
    std::cout << Summary(argv[2]);
    return 0;
  }
  std::cerr << "usage: kavro-world build <root> | play <game dir> <site> <round> | "
               "summary <root>\n";
  return 2;
}
