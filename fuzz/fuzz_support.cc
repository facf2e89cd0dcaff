#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "lib/gamedata/failure.h"

namespace kavro::fuzz {

namespace fs = std::filesystem;

void Broken(const char* file, int line, const char* what, std::string_view about) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  if (!about.empty())
    std::fprintf(stderr, "  about: %.*s\n", static_cast<int>(about.size()), about.data());
  std::abort();
}

namespace {

void RemoveScratchDir() {
  std::error_code ec;
  fs::remove_all(ScratchDir(), ec);
}

}  // namespace

const std::string& ScratchDir() {
  // Never destroyed: the exit handler still needs it.
  static const std::string* const dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kavro-fuzz-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) Broken(__FILE__, __LINE__, "mkdtemp");
    return new std::string(buf.data());
  }();
  // A crash leaves the directory behind for a look; a normal end does not.
  static const bool removed_at_exit = std::atexit(RemoveScratchDir) == 0;
  (void)removed_at_exit;
  return *dir;
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& host_dir)
    : saved_fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (saved_fd_ < 0 || ::chdir(host_dir.c_str()) != 0) Broken(__FILE__, __LINE__, "chdir");
}

ScopedCurrentDir::~ScopedCurrentDir() {
  if (::fchdir(saved_fd_) != 0) Broken(__FILE__, __LINE__, "fchdir");
  ::close(saved_fd_);
}

void EmptyDirectory(const std::string& host_dir) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(host_dir, ec)) {
    fs::remove_all(entry.path(), ec);
  }
}

void WriteHostBytes(const std::string& host_path, std::string_view bytes) {
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Broken(__FILE__, __LINE__, ("cannot write " + host_path).c_str());
}

void MakeHostDirectory(const std::string& host_path) {
  std::error_code ec;
  fs::create_directories(host_path, ec);
  if (ec) Broken(__FILE__, __LINE__, ("cannot make " + host_path).c_str());
}

void MakeHostLink(const std::string& target, const std::string& link_path) {
  if (::symlink(target.c_str(), link_path.c_str()) != 0) {
    Broken(__FILE__, __LINE__, ("cannot link " + link_path).c_str());
  }
}

TreeSnapshot Snapshot(const std::string& host_dir) {
  TreeSnapshot tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(host_dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = path.lexically_relative(host_dir).string();
    const fs::file_status status = fs::symlink_status(path, ec);
    if (fs::is_symlink(status)) {
      tree[name] = "link:" + fs::read_symlink(path, ec).string();
    } else if (fs::is_directory(status)) {
      tree[name] = "dir";
    } else if (fs::is_regular_file(status)) {
      std::ifstream in(path, std::ios::binary);
      tree[name] = "file:" + std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      tree[name] = "other";
    }
  }
  return tree;
}

void SilenceStandardOutput() {
  std::fflush(stdout);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0 || ::dup2(null_fd, STDOUT_FILENO) < 0) Broken(__FILE__, __LINE__, "/dev/null");
  ::close(null_fd);
}

int& SkipEveryFailure() {
  static int last_code = 0;
  FailureRule rule;
  rule.matches = [](const Fault&) { return true; };
  rule.outcome = RuleOutcome::kSkip;
  rule.action = [](const Fault& fault) { last_code = fault.code; };
  Runtime::Get().InstallRules({rule});
  return last_code;
}

}  // namespace kavro::fuzz
