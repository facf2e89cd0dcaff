// kavro-nfo-check: looks at KAVRO.NFO in the current directory (a game
// directory) as the programs will read it and says what is wrong with it.
//
//   kavro-nfo-check [--make-transfer-dir]
//
// A transfer directory that does not exist is made with --make-transfer-dir;
// without it the question is asked when stdin is a terminal, and otherwise
// the command that makes it is printed. Exit code 0 when nothing is wrong
// (after the directory was made), 1 otherwise, 2 for a wrong command line.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "setup/nfo_check.h"

namespace {

constexpr std::string_view kMakeFlag = "--make-transfer-dir";
constexpr std::string_view kPrefix = "KAVRO.NFO: ";

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool AskToMake(const std::string& dir) {
  std::cout << "Make " << dir << " now? [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

// True when the directory is there afterwards.
bool OfferToMake(const std::string& dir, bool make_without_asking) {
  const bool make = make_without_asking || (isatty(STDIN_FILENO) == 1 && AskToMake(dir));
  if (!make) {
    std::cout << "To make it: mkdir -p " << ShellQuoted(dir) << "\n";
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::cout << "Could not make " << dir << ": " << error.message() << "\n";
    return false;
  }
  std::cout << "Made " << dir << ".\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool make_without_asking = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == kMakeFlag) {
      make_without_asking = true;
    } else {
      std::cerr << "usage: kavro-nfo-check [" << kMakeFlag << "]\n";
      return 2;
    }
  }
  const kavro::setup::NfoCheck check = kavro::setup::CheckNfo();
  for (const std::string& note : check.notes) std::cout << kPrefix << note << "\n";
  size_t problems = check.problems.size();
  for (const std::string& problem : check.problems) std::cout << kPrefix << problem << "\n";
  if (!check.missing_transfer_dir.empty() &&
      OfferToMake(check.missing_transfer_dir, make_without_asking)) {
    --problems;
  }
  return problems == 0 ? 0 : 1;
}
