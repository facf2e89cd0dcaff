#include "lib/gamedata/file_view.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace kavro {

namespace {

// Set while a copy out of a view runs: a page the file no longer reaches, or
// one the disk cannot give, raises SIGBUS there, and the copy is abandoned.
sigjmp_buf* volatile recovery = nullptr;
struct sigaction previous_bus_action {};

void OnBusError(int signal_number, siginfo_t* info, void*) {
  sigjmp_buf* env = recovery;
  if (env != nullptr) siglongjmp(*env, 1);
  // Not a copy of ours: whoever had the signal before gets it. A fault comes
  // back by itself when the instruction runs again; a sent signal is sent again.
  sigaction(SIGBUS, &previous_bus_action, nullptr);
  if (info == nullptr || info->si_code <= 0) raise(signal_number);
}

void CatchBusErrors() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    // Not blocked in the handler, so leaving it by siglongjmp leaves the
    // signal mask as it was without a system call to restore it.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &previous_bus_action) == 0;
  }();
  (void)installed;
}

// Every view with a window mapped, and how much they map together.
std::vector<FileView*>& MappedViews() {
  // Never destroyed: views that other statics hold (the file layer's cached
  // descriptors) are unmapped at exit, after a static list would be gone.
  static auto* const views = new std::vector<FileView*>;
  return *views;
}
size_t mapped_bytes = 0;
uint64_t use_clock = 0;

}  // namespace

void FileView::Map(int fd) {
  Unmap();
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size <= 0) return;
  CatchBusErrors();
  fd_ = fd;
  length_ = static_cast<size_t>(st.st_size);
}

void FileView::Unmap() {
  UnmapWindow();
  fd_ = -1;
  length_ = 0;
}

void FileView::UnmapWindow() {
  if (window_ == nullptr) return;
  munmap(const_cast<char*>(window_), window_length_);
  auto& views = MappedViews();
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
  mapped_bytes -= window_length_;
  window_ = nullptr;
  window_length_ = 0;
}

bool FileView::MapWindow(int64_t offset, size_t length) {
  UnmapWindow();
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t start = static_cast<size_t>(offset) / kWindow * kWindow;
  const size_t end = std::min(length_, std::max(start + kWindow, (static_cast<size_t>(offset) + length + page - 1) / page * page));
  // The other views give way, the least recently used first.
  auto& views = MappedViews();
  while (!views.empty() && mapped_bytes + (end - start) > kMappedBudget) {
    FileView* oldest = *std::min_element(views.begin(), views.end(), [](const FileView* a, const FileView* b) {
      return a->last_use_ < b->last_use_;
    });
    oldest->UnmapWindow();
  }
  // The window's pages are mapped at once rather than one fault at a time.
  void* bytes = mmap(nullptr, end - start, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, static_cast<off_t>(start));
  if (bytes == MAP_FAILED) return false;
  window_ = static_cast<const char*>(bytes);
  window_start_ = static_cast<int64_t>(start);
  window_length_ = end - start;
  mapped_bytes += window_length_;
  views.push_back(this);
  return true;
}

bool FileView::Copy(void* out, size_t length, int64_t offset) {
  if (length_ == 0 || offset < 0 || static_cast<uint64_t>(offset) + length > length_) return false;
  if (window_ == nullptr || offset < window_start_ ||
      offset + static_cast<int64_t>(length) > window_start_ + static_cast<int64_t>(window_length_)) {
    if (!MapWindow(offset, length)) return false;
  }
  last_use_ = ++use_clock;
  sigjmp_buf env;
  if (sigsetjmp(env, 0) != 0) {
    recovery = nullptr;
    return false;
  }
  recovery = &env;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(out, window_ + (offset - window_start_), length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  recovery = nullptr;
  return true;
}

}  // namespace kavro
