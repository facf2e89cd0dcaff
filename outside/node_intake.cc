#include "outside/node_intake.h"

#include <array>
#include <string_view>

#include "lib/gamedata/messages.h"
#include "outside/host_files.h"
#include "outside/package_files.h"
#include "outside/site_journal.h"
#include "platform/dos_path.h"
#include "platform/env.h"

namespace kavro {

namespace {

constexpr std::string_view kJoinFile = "zmsmf.old";
constexpr std::string_view kRebuiltMessageFile = "zmsmf.dat";  // the name NODEUP3's ren gives
constexpr std::string_view kLiveSuffix = ".DAT";
constexpr std::string_view kBaselineSuffix = ".RLL";

// The six main game files, whose baselines the next exchange is measured against.
constexpr std::array<std::string_view, 6> kMainGameFiles = {
    "ZMUSER.DAT", "ZMSHIP.DAT", "ZMSECT.DAT", "ZMPORT.DAT", "ZMPLAN.DAT", "ZMCORP.DAT"};

bool IsMainGameFile(std::string_view name) {
  for (std::string_view main : kMainGameFiles) {
    if (EqualsCaseBlind(main, name)) return true;
  }
  return false;
}

std::string BaselineOf(std::string_view game_file) {
  std::string name(game_file.substr(0, game_file.size() - kLiveSuffix.size()));
  return HostPath(name + std::string(kBaselineSuffix));
}

// An empty file under a temporary name beside `host_path`, "" on failure.
std::string EmptyAside(const std::string& host_path) {
  ReplacingFile empty(host_path);
  return empty.Keep();
}

}  // namespace

void FinishInterruptedJoin() {
  const std::string joined = HostPath(kJoinFile);
  if (!HostIsFile(HostPath(kMessageFileName)) && HostIsFile(joined)) {
    env::Rename(joined.c_str(), HostPath(kRebuiltMessageFile).c_str());
  }
}

void PrepareNodeJoin() {
  WriteEmptyHostFile(HostPath(kReplyMessagesMember));
  const std::string messages = HostPath(kMessageFileName);
  const std::string joined = HostPath(kJoinFile);
  if (!HostIsFile(messages)) {
    WriteEmptyHostFile(joined);
    return;
  }
  env::Unlink(joined.c_str());
  if (env::Link(messages.c_str(), joined.c_str()) != 0) CopyHostFile(messages, joined);
}

bool PlanReplyIntake(const ExtractionPlan& plan, const std::vector<std::string>& aside,
                     JournaledChange& change) {
  std::string reply_letters;
  for (size_t i = 0; i < aside.size(); ++i) {
    const std::string& target = plan.members[i].target;
    const std::string name = HostBaseName(target);
    if (EqualsCaseBlind(name, kReplyMessagesMember)) {
      reply_letters = aside[i];
      change.Delete(aside[i]);
      continue;
    }
    change.Rename(aside[i], target);
    if (IsMainGameFile(name)) {
      const std::string baseline = BaselineOf(name);
      ReplacingFile copy(baseline);
      if (auto when = ModificationTime(aside[i])) copy.SetModificationTime(*when);
      if (!AppendFileTo(copy, aside[i])) return false;
      const std::string written = copy.Keep();
      if (written.empty()) return false;
      change.Rename(written, baseline);
    }
  }
  const std::string messages = HostPath(kMessageFileName);
  if (!reply_letters.empty()) {
    std::vector<JoinedPart> parts = {{reply_letters, JoinedKind::kRecords}};
    if (HostIsFile(messages)) parts.push_back({messages, JoinedKind::kBytes});
    const std::string rebuilt = JoinAside(parts);
    if (rebuilt.empty()) return false;
    change.Rename(rebuilt, messages);
  }
  const std::string empty_hub = EmptyAside(HostPath(kReplyMessagesMember));
  if (empty_hub.empty()) return false;
  change.Rename(empty_hub, HostPath(kReplyMessagesMember));
  const std::string joined = HostPath(kJoinFile);
  if (reply_letters.empty() && !HostIsFile(messages)) {
    const std::string empty_join = EmptyAside(joined);
    if (empty_join.empty()) return false;
    change.Rename(empty_join, joined);
  } else {
    change.Link(messages, joined);
  }
  return true;
}

}  // namespace kavro
