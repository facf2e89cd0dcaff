#include "platform/env.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"

namespace kavro::env {

namespace {

constexpr const char* kFaultVariable = "KAVRO_FAULT";
constexpr const char* kCounterVariable = "KAVRO_FAULT_COUNTER";
constexpr std::string_view kFullDisk = "full";
constexpr std::string_view kKillRun = "kill";
constexpr size_t kCopyChunk = 1 << 16;

enum class FaultKind { kNone, kFullDisk, kKillRun };

struct FaultPlan {
  FaultKind kind = FaultKind::kNone;
  int64_t at = 0;
  std::string counter_path;  // empty: counted in this process only
  int64_t counted = 0;       // this process's own count
};

FaultKind KindOf(std::string_view word) {
  if (word == kFullDisk) return FaultKind::kFullDisk;
  if (word == kKillRun) return FaultKind::kKillRun;
  return FaultKind::kNone;
}

FaultPlan PlanFromEnvironment() {
  FaultPlan plan;
  const char* fault = std::getenv(kFaultVariable);
  if (fault == nullptr) return plan;
  std::string_view text = fault;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return plan;
  plan.at = std::strtoll(std::string(text.substr(colon + 1)).c_str(), nullptr, 10);
  if (plan.at <= 0) return plan;
  plan.kind = KindOf(text.substr(0, colon));
  if (const char* counter = std::getenv(kCounterVariable)) plan.counter_path = counter;
  return plan;
}

FaultPlan& Plan() {
  static FaultPlan plan = PlanFromEnvironment();
  return plan;
}

// The number of this change in the run, counting from 1.
int64_t CountChange() {
  FaultPlan& plan = Plan();
  ++plan.counted;
  if (plan.counter_path.empty()) return plan.counted;
  const int fd = ::open(plan.counter_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return plan.counted;
  int64_t count = 0;
  if (::pread(fd, &count, sizeof count, 0) != static_cast<ssize_t>(sizeof count)) count = 0;
  ++count;
  if (::pwrite(fd, &count, sizeof count, 0) != static_cast<ssize_t>(sizeof count)) count = plan.counted;
  ::close(fd);
  return count;
}

// Called before every change; false (with errno set) when the plan makes
// this one fail. `needs_space`: the change writes contents or makes a
// directory, which a full disk refuses.
bool BeforeChange(bool needs_space) {
  const FaultPlan& plan = Plan();
  if (plan.kind == FaultKind::kNone) return true;
  const int64_t change = CountChange();
  if (plan.kind == FaultKind::kKillRun && change == plan.at) {
    ::kill(0, SIGKILL);
    ::_exit(128 + SIGKILL);
  }
  if (plan.kind == FaultKind::kFullDisk && change >= plan.at && needs_space) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

bool IsDiskFailure(int error) {
  return error == ENOSPC || error == EDQUOT || error == EIO || error == EFBIG || error == EROFS;
}

bool EndsWithMarkerSuffix(std::string_view name) {
  const std::string_view suffix = kMarkerSuffix;
  if (name.size() <= suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = name[name.size() - suffix.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != suffix[i]) return false;
  }
  return true;
}

// Removes the run markers (see env.h). Keeps errno for the caller.
void SpoilRun() {
  const int saved = errno;
  const std::string dir = HostPath(kMarkerDirectory);
  if (DIR* d = ::opendir(dir.c_str())) {
    std::vector<std::string> markers;
    while (dirent* entry = ::readdir(d)) {
      if (EndsWithMarkerSuffix(entry->d_name)) markers.push_back(dir + "/" + entry->d_name);
    }
    ::closedir(d);
    for (const std::string& marker : markers) ::unlink(marker.c_str());
  }
  errno = saved;
}

// The result of a change, after the run has been spoiled where the disk
// refused it.
template <typename Result>
Result Checked(Result result) {
  if (result < 0 && IsDiskFailure(errno)) SpoilRun();
  return result;
}

template <typename Result>
Result Refused() {
  SpoilRun();
  return static_cast<Result>(-1);
}

bool MayCreateOrEmpty(const char* path, int flags) {
  if (flags & O_TRUNC) return true;
  if ((flags & O_CREAT) == 0) return false;
  // Only a plan counts; without one this costs nothing.
  return Plan().kind != FaultKind::kNone && ::access(path, F_OK) != 0;
}

}  // namespace

ssize_t Write(int fd, const void* buffer, size_t length) {
  if (!BeforeChange(true)) return Refused<ssize_t>();
  ssize_t n;
  do {
    n = ::write(fd, buffer, length);
  } while (n < 0 && errno == EINTR);
  return Checked(n);
}

ssize_t PWrite(int fd, const void* buffer, size_t length, off_t offset) {
  if (!BeforeChange(true)) return Refused<ssize_t>();
  ssize_t n;
  do {
    n = ::pwrite(fd, buffer, length, offset);
  } while (n < 0 && errno == EINTR);
  return Checked(n);
}

int Open(const char* path, int flags, mode_t mode) {
  if (MayCreateOrEmpty(path, flags) && !BeforeChange(false)) return Refused<int>();
  return Checked(::open(path, flags, mode));
}

int MakeTemporary(char* name_template, int flags) {
  if (!BeforeChange(false)) return Refused<int>();
  return Checked(::mkostemp(name_template, flags));
}

int Truncate(int fd, off_t length) {
  if (!BeforeChange(false)) return Refused<int>();
  return Checked(::ftruncate(fd, length));
}

int TruncatePath(const char* path, off_t length) {
  if (!BeforeChange(false)) return Refused<int>();
  return Checked(::truncate(path, length));
}

int Rename(const char* from, const char* to) {
  if (!BeforeChange(false)) return Refused<int>();
  return Checked(::rename(from, to));
}

int RenameNoReplace(const char* from, const char* to) {
  if (!BeforeChange(false)) return Refused<int>();
  return Checked(::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
}

int Unlink(const char* path) {
  if (!BeforeChange(false)) return Refused<int>();
  return ::unlink(path);
}

int Link(const char* from, const char* to) {
  if (!BeforeChange(false)) return Refused<int>();
  return Checked(::link(from, to));
}

int MakeDirectory(const char* path, mode_t mode) {
  if (!BeforeChange(true)) return Refused<int>();
  return Checked(::mkdir(path, mode));
}

int RemoveDirectory(const char* path) {
  if (!BeforeChange(false)) return Refused<int>();
  return ::rmdir(path);
}

ssize_t CopyRange(int in, int out, size_t length) {
  if (!BeforeChange(true)) return Refused<ssize_t>();
  ssize_t n;
  do {
    n = ::copy_file_range(in, nullptr, out, nullptr, length, 0);
  } while (n < 0 && errno == EINTR);
  if (n >= 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)) {
    return Checked(n);
  }
  // Across file systems, or where the kernel will not: through a buffer.
  char chunk[kCopyChunk];
  ssize_t got;
  do {
    got = ::read(in, chunk, std::min(length, sizeof chunk));
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return got;
  if (!WriteAll(out, chunk, static_cast<size_t>(got))) return -1;
  return got;
}

bool WriteAll(int fd, const void* buffer, size_t length) {
  const char* bytes = static_cast<const char*>(buffer);
  while (length > 0) {
    const ssize_t n = Write(fd, bytes, length);
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      SpoilRun();
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

int SyncData(int fd) { return Checked(::fdatasync(fd)); }

int SyncFilesData(const std::vector<std::string>& paths) {
  std::vector<int> fds;
  int result = 0;
  for (const std::string& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      result = -1;
      break;
    }
    fds.push_back(fd);
    // Only a hint: the fdatasync below is what makes the bytes safe.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  for (const int fd : fds) {
    if (result == 0) result = SyncData(fd);
    ::close(fd);
  }
  return result;
}

int SyncDirectory(const std::string& path) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = ::fsync(fd);
  ::close(fd);
  return Checked(result);
}

void SetFaultPlanForTesting(const std::string& kind, int64_t at) {
  FaultPlan& plan = Plan();
  plan = FaultPlan{};
  plan.kind = KindOf(kind);
  plan.at = at;
}

int64_t ChangesCountedForTesting() { return Plan().counted; }

}  // namespace kavro::env
