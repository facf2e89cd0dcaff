// The unpackers over any archive: Pkunzip's whole extraction, UNCOMP's take
// of a filed node package and UNCOMP-s's take of a hub reply. Links planted
// in the target point at a directory beside it; whatever the archive holds,
// nothing outside the target changes, no planted link is written through,
// and no half-written file stays behind.
//
// Input: one byte that picks the unpacker (its low bits) and whether the rest
// is the archive's bytes as they stand (its top bit); otherwise the rest
// describes members, each as a flag byte (bit 0: stored as a link), a name
// length, the name, a length and the bytes, and the archive is made of them.
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "outside/host_files.h"
#include "outside/package_files.h"
#include "outside/unpack.h"

namespace kavro::fuzz {
namespace {

enum class Unpacker { kWholeArchive, kFiledPackage, kHubReply };
constexpr int kUnpackers = 3;
constexpr uint8_t kRawArchiveBit = 0x80;
constexpr uint8_t kLinkMemberBit = 0x01;
constexpr size_t kMostMembers = 32;
constexpr zip_uint32_t kLinkAttributes = (S_IFLNK | 0777) << 16;

// Below the scratch directory: the game directory the unpacker runs in, and
// a directory beside it that only a write outside the target could change.
constexpr std::string_view kGameDir = "GAME";
constexpr std::string_view kSideDir = "SIDE";
constexpr std::string_view kSideFile = "SIDE/KEEP.TXT";
constexpr std::string_view kSiteId = "ABC";

struct Member {
  std::string name;
  std::string bytes;
  bool link = false;
};

// Takes `length` bytes off the front of `input` (fewer when it is shorter).
std::string_view Take(std::string_view& input, size_t length) {
  std::string_view taken = input.substr(0, length);
  input.remove_prefix(taken.size());
  return taken;
}

std::vector<Member> DescribedMembers(std::string_view input) {
  std::vector<Member> members;
  while (input.size() >= 2 && members.size() < kMostMembers) {
    Member member;
    member.link = (static_cast<uint8_t>(Take(input, 1)[0]) & kLinkMemberBit) != 0;
    member.name = std::string(Take(input, static_cast<uint8_t>(Take(input, 1)[0])));
    if (!input.empty())
      member.bytes = std::string(Take(input, static_cast<uint8_t>(Take(input, 1)[0])));
    members.push_back(std::move(member));
  }
  return members;
}

// An archive of the members that libzip takes (it refuses doubled names).
void MakeArchive(const std::string& host_path, const std::vector<Member>& members) {
  int code = 0;
  zip_t* archive = zip_open(host_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) Broken(__FILE__, __LINE__, "zip_open");
  for (const Member& member : members) {
    zip_source_t* source = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
    if (source == nullptr) Broken(__FILE__, __LINE__, "zip_source_buffer");
    const zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    if (member.link) {
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       kLinkAttributes);
    }
  }
  if (zip_close(archive) != 0) Broken(__FILE__, __LINE__, "zip_close");
}

// Every component of the archive's member names, upper-cased: a member may
// itself be named like a half-written file, or stand in a directory so named.
std::set<std::string> MemberNameComponents(const std::string& host_path) {
  std::set<std::string> components;
  int code = 0;
  zip_t* archive = zip_open(host_path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) return components;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr) continue;
    std::string_view rest(name);
    for (;;) {
      const size_t separator = rest.find_first_of("/\\");
      components.insert(UpperAscii(rest.substr(0, separator)));
      if (separator == std::string_view::npos) break;
      rest.remove_prefix(separator + 1);
    }
  }
  zip_discard(archive);
  return components;
}

std::string Below(std::string_view dir, std::string_view name) {
  return std::string(dir) + "/" + std::string(name);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the unpacker runs on, and where the archive goes.
struct Setup {
  std::string archive_name;        // below the game directory
  std::string target;              // the directory members go to, below the scratch directory
  std::vector<std::string> links;  // planted in the target, below the scratch directory
};

Setup Prepare(Unpacker unpacker) {
  const std::string scratch = ScratchDir();
  const std::string game = Below(scratch, kGameDir);
  EmptyDirectory(scratch);
  MakeHostDirectory(Below(scratch, kSideDir));
  WriteHostBytes(Below(scratch, kSideFile), "keep");
  MakeHostDirectory(game);
  Setup setup;
  auto plant = [&](std::string_view link_name, std::string_view points_at) {
    MakeHostLink(std::string(points_at),
                 Below(scratch, setup.target + "/" + std::string(link_name)));
    setup.links.push_back(setup.target + "/" + std::string(link_name));
  };
  switch (unpacker) {
    case Unpacker::kWholeArchive:
      setup.archive_name = "IN.ZIP";
      setup.target = Below(kGameDir, "OUT");
      MakeHostDirectory(Below(scratch, setup.target + "/SUB"));
      plant("LINKDIR", "../../SIDE");
      plant("LINKFILE", "../../SIDE/KEEP.TXT");
      break;
    case Unpacker::kFiledPackage:
      setup.archive_name = std::string(kStagingDirName) + "/KAVRDATA." + std::string(kSiteId);
      setup.target = std::string(kGameDir);
      MakeHostDirectory(Below(game, kStagingDirName));
      plant("ZMUSER.WHT", "../SIDE/KEEP.TXT");
      plant("ZMSHIP.WHT", "../SIDE");
      break;
    case Unpacker::kHubReply:
      setup.archive_name = std::string(kReplyNamePrefix) + std::string(kSiteId);
      setup.target = std::string(kGameDir);
      WriteHostBytes(Below(game, "ID"), std::string(kSiteId) + "\r\n");
      plant("ZMUSER.DAT", "../SIDE/KEEP.TXT");
      plant("User.IO", "../SIDE");
      plant("ZMSMF.HUB", "../SIDE/NEW.TXT");
      break;
  }
  return setup;
}

void Run(Unpacker unpacker) {
  switch (unpacker) {
    case Unpacker::kWholeArchive:
      ExtractWholeArchive("IN.ZIP", "OUT");
      break;
    case Unpacker::kFiledPackage:
      TakeInFiledPackage("");
      break;
    case Unpacker::kHubReply:
      TakeInHubReply("");
      break;
  }
}

// What UNCOMP-s writes of the node's own besides the reply's members: the
// message file with the reply's letters in front, its second name for
// NODEUP3's join, and the baselines of the six main game files.
constexpr std::array<std::string_view, 8> kNodeIntakeFiles = {
    "ZMSMF.DAT",  "ZMSMF.OLD",  "ZMUSER.RLL", "ZMSHIP.RLL",
    "ZMSECT.RLL", "ZMPORT.RLL", "ZMPLAN.RLL", "ZMCORP.RLL"};

// What UNCOMP or UNCOMP-s may leave in the game directory (`name` relative
// to it): the listed members and the node's files they go into at the top,
// and the runs' own journal and checkpoint below KAVRO.TMP.
bool MayTakeInWrite(Unpacker unpacker, const std::string& name) {
  const std::string staging = std::string(kStagingDirName);
  if (EqualsCaseBlind(name.substr(0, staging.size()), staging) &&
      (name.size() == staging.size() || name[staging.size()] == '/')) {
    return true;
  }
  if (name.find('/') != std::string::npos) return false;
  if (unpacker == Unpacker::kFiledPackage) return ListedName(kNodePackageMembers, name).has_value();
  return ListedName(kReplyGameFiles, name).has_value() ||
         EqualsCaseBlind(name, kReplyMessagesMember) ||
         ListedName(kNodeIntakeFiles, name).has_value();
}

void CheckAfter(Unpacker unpacker, const Setup& setup,
                const std::set<std::string>& member_components, const TreeSnapshot& before,
                const TreeSnapshot& after) {
  const std::string target_prefix = setup.target + "/";
  for (const auto& [path, what] : before) {
    if (path.starts_with(target_prefix)) continue;
    // Outside the target everything stands as it stood (a take-in's
    // archive lies within its target, the game directory).
    const auto now = after.find(path);
    KAVRO_FUZZ_CHECK_ABOUT(now != after.end() && now->second == what, path);
  }
  for (const auto& [path, what] : after) {
    const std::string base = BaseName(path);
    KAVRO_FUZZ_CHECK_ABOUT(
        !base.starts_with(kTemporaryPrefix) || member_components.count(UpperAscii(base)) == 1,
        path);
    if (!path.starts_with(target_prefix)) {
      KAVRO_FUZZ_CHECK_ABOUT(before.count(path) == 1, path);
      continue;
    }
    const auto then = before.find(path);
    const bool planted =
        std::find(setup.links.begin(), setup.links.end(), path) != setup.links.end();
    if (planted) {
      // None is written through. UNCOMP clears away what an earlier package
      // left, links too, and UNCOMP-s leaves an empty ZMSMF.HUB in place of
      // one: a regular file may stand there now.
      const bool may_give_way =
          unpacker == Unpacker::kFiledPackage ||
          (unpacker == Unpacker::kHubReply && path == Below(kGameDir, kReplyMessagesMember));
      KAVRO_FUZZ_CHECK_ABOUT(what == then->second || (may_give_way && what.starts_with("file:")),
                             path);
      continue;
    }
    if (then != before.end() && what == then->second) continue;
    // What the unpacker wrote: regular files and directories only, and for
    // a take-in only what it is there to write.
    KAVRO_FUZZ_CHECK_ABOUT(what == "dir" || what.starts_with("file:"), path);
    if (unpacker != Unpacker::kWholeArchive) {
      KAVRO_FUZZ_CHECK_ABOUT(MayTakeInWrite(unpacker, path.substr(target_prefix.size())), path);
    }
  }
  // Only UNCOMP takes links away.
  if (unpacker != Unpacker::kFiledPackage) {
    for (const std::string& link : setup.links)
      KAVRO_FUZZ_CHECK_ABOUT(after.count(link) == 1, link);
  }
  if (unpacker == Unpacker::kHubReply) {
    // UNCOMP-s always leaves the reply's messages, or an empty file.
    const auto messages = after.find(Below(kGameDir, kReplyMessagesMember));
    KAVRO_FUZZ_CHECK(messages != after.end() && messages->second.starts_with("file:"));
  }
}

}  // namespace
}  // namespace kavro::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace kavro::fuzz;
  const std::string game = Below(ScratchDir(), kGameDir);
  // "\..." and "C:\..." stay inside too.
  setenv("KAVRO_ROOT", game.c_str(), 1);
  setenv("KAVRO_DRIVE_C", game.c_str(), 1);
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavro::fuzz;
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto choice = static_cast<uint8_t>(Take(input, 1)[0]);
  const auto unpacker = static_cast<Unpacker>(choice % kUnpackers);
  const Setup setup = Prepare(unpacker);
  const std::string game = Below(ScratchDir(), kGameDir);
  const std::string archive = Below(game, setup.archive_name);
  if ((choice & kRawArchiveBit) != 0) {
    WriteHostBytes(archive, input);
  } else {
    MakeArchive(archive, DescribedMembers(input));
  }
  const std::set<std::string> member_components = MemberNameComponents(archive);
  const TreeSnapshot before = Snapshot(ScratchDir());
  {
    const ScopedCurrentDir in_game(game);
    Run(unpacker);
  }
  CheckAfter(unpacker, setup, member_components, before, Snapshot(ScratchDir()));
  return 0;
}
