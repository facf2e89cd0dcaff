#include "outside/file_commands.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "outside/command_line.h"
#include "outside/host_files.h"
#include "platform/dos_path.h"
#include "platform/env.h"

namespace kavro {

namespace {

constexpr std::string_view kFileNotFound = "File not found";
constexpr std::string_view kAccessDenied = "Access denied";
constexpr std::string_view kParameterMissing = "Required parameter missing";
constexpr std::string_view kTooManyParameters = "Too many parameters";
constexpr std::string_view kInvalidParameter = "Invalid parameter";
constexpr std::string_view kDuplicateOrNotFound = "Duplicate file name or file not found";
constexpr std::string_view kCannotMakeDirectory = "Unable to create directory";
constexpr std::string_view kCannotRemoveDirectory =
    "Invalid path, not directory,\r\nor directory not empty";

// Exactly `count` arguments, or a DOS message and nullopt.
std::optional<std::vector<std::string>> Arguments(std::string_view text, size_t count) {
  std::vector<std::string> args = SplitArguments(text);
  if (args.size() < count) {
    PrintConsoleLine(kParameterMissing);
    return std::nullopt;
  }
  if (args.size() > count) {
    PrintConsoleLine(kTooManyParameters);
    return std::nullopt;
  }
  return args;
}

}  // namespace

int RunDel(std::string_view arguments) {
  auto args = Arguments(arguments, 1);
  if (!args) return 1;
  const std::string& name = args->front();
  std::string host = HostPath(name);
  std::vector<std::string> files;
  if (!HasWildcards(name) && HostIsDirectory(host)) {
    for (const std::string& file : ListRegularFiles(host)) files.push_back(host + "/" + file);
  } else {
    files = FindMatchingFiles(name);
  }
  if (files.empty()) {
    PrintConsoleLine(kFileNotFound);
    return 1;
  }
  int result = 0;
  for (const std::string& file : files) {
    if (env::Unlink(file.c_str()) != 0) {
      PrintConsoleLine(kAccessDenied);
      result = 1;
    }
  }
  return result;
}

int RunRen(std::string_view arguments) {
  auto args = Arguments(arguments, 2);
  if (!args) return 1;
  const std::string& source_name = (*args)[0];
  const std::string& new_name = (*args)[1];
  if (HasWildcards(source_name) || !IsPlainComponent(new_name) || HasWildcards(new_name)) {
    PrintConsoleLine(kInvalidParameter);
    return 1;
  }
  std::string source = HostPath(source_name);
  if (!HostIsFile(source)) {
    PrintConsoleLine(kDuplicateOrNotFound);
    return 1;
  }
  std::string dir = HostDirectoryOf(source);
  std::string existing = FindEntryCaseBlind(dir, new_name);
  // Only the source itself may already answer to the new name (a change of case).
  if (!existing.empty() && !SameHostFile(dir + "/" + existing, source)) {
    PrintConsoleLine(kDuplicateOrNotFound);
    return 1;
  }
  std::string target = dir + "/" + new_name;
  if (target == source) return 0;
  const int renamed = existing.empty() ? env::RenameNoReplace(source.c_str(), target.c_str())
                                       : env::Rename(source.c_str(), target.c_str());
  if (renamed != 0) {
    PrintConsoleLine(kDuplicateOrNotFound);
    return 1;
  }
  return 0;
}

int RunMd(std::string_view arguments) {
  auto args = Arguments(arguments, 1);
  if (!args) return 1;
  if (env::MakeDirectory(HostPath(args->front()).c_str(), 0777) != 0) {
    PrintConsoleLine(kCannotMakeDirectory);
    return 1;
  }
  return 0;
}

int RunRd(std::string_view arguments) {
  auto args = Arguments(arguments, 1);
  if (!args) return 1;
  std::string host = HostPath(args->front());
  if (!HostIsDirectory(host) || env::RemoveDirectory(host.c_str()) != 0) {
    PrintConsoleLine(kCannotRemoveDirectory);
    return 1;
  }
  return 0;
}

}  // namespace kavro
