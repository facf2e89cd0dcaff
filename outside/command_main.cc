// COMMAND.COM /C line: runs one command line (see interpreter.h).
#include <string>
#include <string_view>

#include "outside/host_files.h"
#include "outside/interpreter.h"

int main(int argc, char** argv) {
  // "/C line" as the runner starts it; "/Cline" and a line split over
  // several arguments are taken too, as DOS did.
  std::string line;
  std::string_view first = argc > 1 ? argv[1] : "";
  if (first.size() < 2 || first[0] != '/' || (first[1] != 'C' && first[1] != 'c')) {
    kavro::PrintConsoleLine("Usage: COMMAND.COM /C command-line");
    return 1;
  }
  line = std::string(first.substr(2));
  for (int i = 2; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    line += argv[i];
  }
  return kavro::InterpretLine(line);
}
