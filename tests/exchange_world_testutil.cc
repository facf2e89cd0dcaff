#include "tests/exchange_world_testutil.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "tests/testutil.h"
#include "tests/world_builder.h"

extern char** environ;

namespace kavro::testing {

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kSecondStages = {"NODEUP2.OVR", "HUBUP2.OVR"};
// A site's own files, compared case-blind. (At the hub, NEWUSER.IO and the
// other files a package brings are the last package's, which is a matter of
// which run came last.)
const std::vector<std::string> kSiteFiles = {
    "ZMUSER.DAT", "ZMSHIP.DAT", "ZMSECT.DAT", "ZMPORT.DAT", "ZMPLAN.DAT", "ZMCORP.DAT",
    "ZMUSER.RLL", "ZMSHIP.RLL", "ZMSECT.RLL", "ZMPORT.RLL", "ZMPLAN.RLL", "ZMCORP.RLL",
    "User.IO",    "ZMSMF.DAT",  "ZMOPENG.DAT"};
const std::string kNodeNewPlayers = "NEWUSER.IO";
// Directories whose files all count (the hub's filed messages) and those
// whose listing counts (what waits to travel, what a run left noted).
const std::vector<std::string> kContentDirs = {"MSG"};
const std::vector<std::string> kListedDirs = {"XFER", "KAVRO.TMP", "KAVRO.TMP/JOURNAL",
                                              "KAVRO.TMP/JOURNAL/OUTBOX"};
// Left by a run that finished, whatever happened before it.
const std::vector<std::string> kUnlistedNames = {"APPLIED", "PACK.OK"};

std::vector<std::string> Sites() {
  std::vector<std::string> sites = {world::kHubSite};
  sites.insert(sites.end(), world::NodeSites().begin(), world::NodeSites().end());
  return sites;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The entry of `dir` named `name` without regard to case, "" when none.
std::string Find(const std::string& dir, const std::string& name) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    if (SameName(entry.path().filename().string(), name)) return entry.path().string();
  }
  return "";
}

std::vector<std::string> Environment(const std::map<std::string, std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (settings.count(key) || key.rfind("KAVRO_FAULT", 0) == 0) continue;
    env.push_back(entry);
  }
  for (const auto& [key, value] : settings) env.push_back(key + "=" + value);
  return env;
}

// Runs `argv` in `cwd`, in a new process group, its output into `screen`;
// with `kill_after` of 0 or more, kills the group after that many
// microseconds.
ProgramEnd Spawn(std::vector<std::string> argv, const std::string& cwd,
                 const std::map<std::string, std::string>& settings, const std::string& screen,
                 long kill_after = -1) {
  // The processes of a killed group that outlive its leader become ours to
  // reap rather than the system's, which may never reap them.
  static const bool subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)subreaper;
  std::vector<std::string> env = Environment(settings);
  std::vector<char*> argv_pointers = ArgvOf(argv);
  std::vector<char*> env_pointers = ArgvOf(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  ProgramEnd end;
  const int spawned = posix_spawn(&pid, argv_pointers[0], &actions, &attributes,
                                  argv_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return end;
  if (kill_after >= 0) {
    timespec delay{kill_after / 1000000, (kill_after % 1000000) * 1000};
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
    ::kill(-pid, SIGKILL);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // What a kill orphaned of the group came to us (the subreaper, below).
  int orphan_status = 0;
  while (waitpid(-pid, &orphan_status, 0) > 0 || errno == EINTR) {
  }
  end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  end.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.screen = ReadFileBytes(screen);
  return end;
}

}  // namespace

std::string ExchangeAction::Name() const {
  switch (kind) {
    case kPlay:
      return "play " + site + " round " + std::to_string(round);
    case kRun:
      return program + " at " + site;
    case kCarryPackage:
      return "carry the package of " + site;
    case kCarryReply:
      return "carry the reply for " + site;
  }
  return "";
}

std::vector<ExchangeAction> OneExchange(int round) {
  using A = ExchangeAction;
  const std::string hub = world::kHubSite;
  std::vector<A> actions = {{A::kPlay, hub, "", round}};
  for (const std::string& node : world::NodeSites()) {
    actions.push_back({A::kPlay, node, "", round});
    actions.push_back({A::kRun, node, "NODEUP1"});
    actions.push_back({A::kCarryPackage, node, ""});
    actions.push_back({A::kRun, hub, "SORTPKG"});
  }
  for (const std::string& node : world::NodeSites()) {
    actions.push_back({A::kRun, hub, "HUBUP1"});
    actions.push_back({A::kCarryReply, node, ""});
    actions.push_back({A::kRun, node, "NODEUP3"});
  }
  return actions;
}

ExchangeWorld::ExchangeWorld(std::string root) : root_(std::move(root)) {
  world::BuildWorld(root_);
  for (const std::string& site : Sites()) {
    for (const std::string& stage : kSecondStages) {
      fs::create_symlink(BinDir() + "/" + stage, Dir(site) + "/" + stage);
    }
  }
}

ExchangeWorld ExchangeWorld::At(std::string root) { return ExchangeWorld(std::move(root), Existing{}); }

ProgramEnd ExchangeWorld::Run(const std::string& site, const std::string& program,
                              const std::map<std::string, std::string>& env) const {
  std::map<std::string, std::string> settings = SiteSettings(site);
  for (const auto& [key, value] : env) settings[key] = value;
  return Spawn({BinDir() + "/" + program}, Dir(site), settings, root_ + "/" + site + ".screen");
}

ProgramEnd ExchangeWorld::RunKilledAfter(const std::string& site, const std::string& program,
                                         long microseconds) const {
  return Spawn({BinDir() + "/" + program}, Dir(site), SiteSettings(site),
               root_ + "/" + site + ".screen", microseconds);
}

std::map<std::string, std::string> ExchangeWorld::SiteSettings(const std::string& site) const {
  return {{"COMSPEC", BinDir() + "/COMMAND.COM"},
          {"KAVRO_ROOT", Dir(site)},
          {"PATH", BinDir() + ":/usr/bin:/bin"}};
}

std::string ExchangeWorld::Do(const ExchangeAction& action) const {
  const std::string hub = world::kHubSite;
  switch (action.kind) {
    case ExchangeAction::kPlay:
      if (action.site == hub) {
        world::PlayHubRound(Dir(hub), action.round);
      } else {
        world::PlayNodeRound(Dir(action.site), action.site, action.round);
      }
      return "";
    case ExchangeAction::kRun: {
      const ProgramEnd end = Run(action.site, action.program);
      if (end.exit_code != 0 || end.screen.find("unexpected Error") != std::string::npos) {
        return action.Name() + " ended badly: " + end.screen;
      }
      return "";
    }
    case ExchangeAction::kCarryPackage:
    case ExchangeAction::kCarryReply: {
      const bool package = action.kind == ExchangeAction::kCarryPackage;
      const std::string name = package ? "KAVRDATA.DAT" : "KAVRRPLY." + action.site;
      const std::string from = Dir(package ? action.site : hub) + "/XFER/" + name;
      const std::string to = Dir(package ? hub : action.site) + "/XFER/" + name;
      if (!FileExists(from)) return action.Name() + ": there is nothing to carry";
      fs::rename(from, to);
      return "";
    }
  }
  return "";
}

std::string ExchangeWorld::DoAll(const std::vector<ExchangeAction>& actions, size_t from) const {
  for (size_t i = from; i < actions.size(); ++i) {
    std::string error = Do(actions[i]);
    if (!error.empty()) return error;
  }
  return "";
}

void ExchangeWorld::CopyTo(const std::string& root) const {
  Spawn({"/bin/cp", "-a", root_ + "/.", root}, root_, {}, "/dev/null");
}

std::map<std::string, std::string> ExchangeWorld::Outcome() const {
  std::map<std::string, std::string> outcome;
  for (const std::string& site : Sites()) {
    const std::string dir = Dir(site);
    std::vector<std::string> names = kSiteFiles;
    if (site != world::kHubSite) names.push_back(kNodeNewPlayers);
    for (const std::string& name : names) {
      const std::string found = Find(dir, name);
      if (!found.empty()) outcome[site + "/" + name] = ReadFileBytes(found);
    }
    for (const std::string& sub : kContentDirs) {
      for (const std::string& name : ListDirectory(dir + "/" + sub)) {
        outcome[site + "/" + sub + "/" + name] = ReadFileBytes(dir + "/" + sub + "/" + name);
      }
    }
    for (const std::string& sub : kListedDirs) {
      std::string listing;
      for (const std::string& name : ListDirectory(dir + "/" + sub)) {
        if (std::find(kUnlistedNames.begin(), kUnlistedNames.end(), name) == kUnlistedNames.end()) {
          listing += name + "\n";
        }
      }
      outcome[site + "/" + sub + "/"] = listing;
    }
    // Nothing a killed run wrote half may stay anywhere.
    std::string temporaries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(".kavro-", 0) == 0) temporaries += entry.path().string() + "\n";
    }
    outcome[site + "/temporary files"] = temporaries;
  }
  return outcome;
}

std::string DescribeDifferences(const std::map<std::string, std::string>& expected,
                                const std::map<std::string, std::string>& actual) {
  std::ostringstream out;
  for (const auto& [name, bytes] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) {
      out << "  " << name << " is missing\n";
    } else if (it->second != bytes) {
      out << "  " << name << " differs (" << bytes.size() << " bytes expected, " << it->second.size()
          << " found)";
      if (name.back() == '/') out << ": expected [" << bytes << "] found [" << it->second << "]";
      out << "\n";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.count(name)) out << "  " << name << " should not be there\n";
  }
  return out.str();
}

}  // namespace kavro::testing
