#include "outside/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/env.h"

namespace kavro {

namespace {

// The console is no file of the exchange: its lines bypass the change layer.
void WriteConsole(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

constexpr size_t kCopyChunk = 1 << 16;
// What one call asks the kernel to move from file to file: few calls, each
// counted as one change by the change layer.
constexpr size_t kKernelCopyRun = size_t{1} << 24;

// What a copy's failure says of the target rather than the source.
bool IsWriteFailure(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO || error == EROFS;
}

// The umask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
// gives 0644.
mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool EqualsCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

void PrintConsoleLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  WriteConsole(line);
}

bool ReadHostFile(const std::string& host_path, std::string& out) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Cleared only after the open succeeded, so a file that cannot be opened leaves the caller's
  // string alone; a failed read can leave part of the data in it.
  out.clear();
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// "a/b" gives "a", "/ID" gives "/" and "ID" gives ".", so the result can always be opened or
// joined with "/".
std::string HostDirectoryOf(const std::string& host_path) {
  size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

std::string HostBaseName(const std::string& host_path) {
  size_t slash = host_path.find_last_of('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

std::string FindEntryCaseBlind(const std::string& host_dir, std::string_view name) {
  DIR* dir = ::opendir(host_dir.empty() ? "." : host_dir.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate == name) {
      found = candidate;
      break;
    }
    // Keeps the first case-blind match but reads on, since an exact match may still follow and
    // wins.
    if (found.empty() && EqualsCaseBlind(candidate, name)) found = candidate;
  }
  ::closedir(dir);
  return found;
}

std::vector<std::string> ListRegularFiles(const std::string& host_dir) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(host_dir.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    struct stat st;
    // stat follows links, so a link to a regular file is listed too.
    if (::stat((host_dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      names.push_back(name);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Compares device and inode, so different spellings or links to one file count as the same.
bool SameHostFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<timespec> ModificationTime(const std::string& host_path) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtim;
}

bool WriteEmptyHostFile(const std::string& host_path) {
  ReplacingFile file(host_path);
  return file.ok() && file.Commit();
}

bool AppendFileTo(ReplacingFile& out, const std::string& host_path, int64_t offset,
                  int64_t length) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool good = ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset) &&
                    out.CopyFrom(fd, std::nullopt, length);
  ::close(fd);
  return good;
}

bool CopyHostFile(const std::string& from, const std::string& to) {
  ReplacingFile out(to);
  if (auto when = ModificationTime(from)) out.SetModificationTime(*when);
  return AppendFileTo(out, from) && out.Commit();
}

ReplacingFile::ReplacingFile(std::string final_host_path) : final_path_(std::move(final_host_path)) {
  // Replacing a file through a link replaces the file the link names, as an
  // overwrite in place would.
  struct stat st;
  if (::lstat(final_path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(final_path_.c_str(), nullptr)) {
      final_path_ = real;
      std::free(real);
    }
  }
  std::string pattern = HostDirectoryOf(final_path_) + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  fd_ = env::MakeTemporary(buf.data(), O_CLOEXEC);
  if (fd_ < 0) return;
  temp_path_ = buf.data();
  // The new file keeps the permissions and, where allowed, the owner of the
  // one it replaces.
  if (::stat(final_path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    ::fchmod(fd_, st.st_mode & 07777);
    // Refused when the file is not ours to give away; it then stays ours.
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) errno = 0;
  } else {
    ::fchmod(fd_, NewFileMode());
  }
  ok_ = true;
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_path_.empty()) env::Unlink(temp_path_.c_str());
}

bool ReplacingFile::Write(std::string_view bytes) {
  if (!ok_ || fd_ < 0) return false;
  if (!env::WriteAll(fd_, bytes.data(), bytes.size())) ok_ = false;
  return ok_;
}

bool ReplacingFile::WriteAt(std::string_view bytes, int64_t offset) {
  if (!ok_ || fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = env::PWrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n <= 0) return ok_ = false;
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
  return true;
}

bool ReplacingFile::CopyFrom(int in, std::optional<char> stop, int64_t length) {
  if (!ok_ || fd_ < 0) return false;
  int64_t left = length;  // -1: all there is
  if (!stop) {
    // The kernel moves the bytes from file to file.
    while (left != 0) {
      const size_t want = left < 0 ? kKernelCopyRun : static_cast<size_t>(std::min<int64_t>(left, kKernelCopyRun));
      const ssize_t n = env::CopyRange(in, fd_, want);
      if (n == 0) return left < 0;  // the file ended (early, when a length was asked)
      if (n < 0) {
        if (IsWriteFailure(errno)) ok_ = false;
        return false;
      }
      if (left > 0) left -= n;
    }
    return true;
  }
  char chunk[kCopyChunk];
  for (;;) {
    const ssize_t n = ::read(in, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    const std::string_view bytes(chunk, static_cast<size_t>(n));
    const size_t end = bytes.find(*stop);
    if (!Write(bytes.substr(0, end))) return false;
    if (end != std::string_view::npos) return true;
  }
}

bool ReplacingFile::Close() {
  if (fd_ < 0) return ok_;
  if (ok_ && mtime_) {
    timespec times[2] = {*mtime_, *mtime_};
    ::futimens(fd_, times);
  }
  if (ok_ && durable_ && env::SyncData(fd_) != 0) ok_ = false;
  if (::close(fd_) != 0) ok_ = false;
  fd_ = -1;
  return ok_;
}

bool ReplacingFile::Commit() {
  if (!Close()) return false;
  if (env::Rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    ok_ = false;
    return false;
  }
  committed_ = true;
  return true;
}

std::string ReplacingFile::Keep() {
  if (!Close()) return "";
  committed_ = true;  // the caller owns the temporary file now
  return temp_path_;
}

}  // namespace kavro
