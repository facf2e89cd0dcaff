// SORTPKG, the hub's router for an arrived package: unpacks the transfer
// directory's KAVRDATA.DAT into WORK.TMP, reads the sender's identifier from
// WORK.TMP\ID and files the package as KAVRO.TMP\KAVRDATA.<identifier>.
//
//   step  what
//   10    read the settings (only TransferDir is kept)
//   -     MD WORK.TMP; Pkunzip the package into WORK.TMP; close channel 1
//   10    read the identifier from WORK.TMP\ID and show it; file the
//         package; empty and remove WORK.TMP
//
// OnRouteError: step 10 deletes the arrived package; anything else prints
// "unresolved error". Neither resumes.
#include <string>

#include "platform/site_id.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/net_config.h"
#include "lib/gamedata/outside_command.h"
#include "outside/package_id.h"
#include "platform/dos_path.h"
#include "platform/screen.h"

namespace kavro::sortpkg {
namespace {

constexpr int kRouteStep = 10;
constexpr int kUnnumbered = 0;
constexpr int kIdChannel = 1;
constexpr std::string_view kPackageName = "KAVRDATA.DAT";
constexpr std::string_view kUnpackDir = "WORK.TMP";
constexpr std::string_view kIdFileName = "WORK.TMP\\ID";

std::string& TransferDir() { return Settings().Item(kTransferDirItem); }

// The arrived package goes only when it carries no site identifier: one that
// does failed to be unpacked or filed for another reason (a full disk), and
// stays for the next run.
void DeletePackageWithoutId(const Fault&) {
  const std::string package = TransferDir() + std::string(kPackageName);
  if (PackageCarriesSiteId(HostPath(package))) {
    Screen::Get().Print("Cannot file " + package + " now: it stays for the next run");
    return;
  }
  RunCommandLine("DEL " + package);
}

FailureRules OnRouteError() {
  return {
      {AtStep(kRouteStep), RuleOutcome::kEnd, 0, DeletePackageWithoutId},
      {AnyStep(), RuleOutcome::kEnd, 0, PrintLine("unresolved error", /*clear_screen=*/false)},
  };
}

// Only item 10 matters here; the reader's failures count under step 10.
void ReadTransferDir() {
  CloseAllFiles();
  ReadNetConfig();
}

// An ID that an earlier failed run left in WORK.TMP must not name this
// package: a package without ID takes the no-ID ending.
void RemoveStaleId() {
  if (HostIsFile(HostPath(kIdFileName))) DeleteFiles(kIdFileName);
}

// Trailing blanks first, then leading ones; nothing else is removed.
void StripBlanks(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  text.erase(0, first);
}

std::string ReadIdentifier() {
  OpenFile(kIdFileName, kIdChannel, FileMode::kInput);
  std::string id;
  ReadItem(kIdChannel, id);
  StripBlanks(id);
  CloseFile(kIdChannel);
  // The identifier becomes a file name and part of a command line: refuse
  // one that is not a plain extension, as if the ID could not be read.
  if (!IsPlainSiteId(id)) Raise(kBadFileName);
  return id;
}

void RoutePackage() {
  Runtime::Get().InstallRules(OnRouteError());
  Step(kRouteStep);
  ReadTransferDir();
  Step(kUnnumbered);
  RemoveStaleId();
  RunCommandLine("MD " + std::string(kUnpackDir));
  RunCommandLine("Pkunzip " + TransferDir() + std::string(kPackageName) + " " +
                 std::string(kUnpackDir));
  CloseFile(kIdChannel);
  Step(kRouteStep);
  const std::string id = ReadIdentifier();
  Screen::Get().Print(id);
  RunCommandLine("ECHO A | copy " + TransferDir() + std::string(kPackageName) +
                 " /B KAVRO.TMP\\KAVRDATA." + id);
  RunCommandLine("ECHO Y | del " + std::string(kUnpackDir));
  RunCommandLine("RD " + std::string(kUnpackDir));
  EndRun();
}

}  // namespace
}  // namespace kavro::sortpkg

int main() { return kavro::RunProgram({"SORTPKG", true}, kavro::sortpkg::RoutePackage); }
