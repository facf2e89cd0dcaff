#include "lib/gamedata/file_view.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>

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

}  // namespace

void FileView::Map(int fd) {
  Unmap();
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size <= 0) return;
  void* bytes = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  if (bytes == MAP_FAILED) return;
  CatchBusErrors();
  bytes_ = static_cast<const char*>(bytes);
  length_ = static_cast<size_t>(st.st_size);
}

void FileView::Unmap() {
  if (bytes_ != nullptr) munmap(const_cast<char*>(bytes_), length_);
  bytes_ = nullptr;
  length_ = 0;
}

bool FileView::Copy(void* out, size_t length, int64_t offset) const {
  if (bytes_ == nullptr || offset < 0 || static_cast<uint64_t>(offset) + length > length_) return false;
  sigjmp_buf env;
  if (sigsetjmp(env, 0) != 0) {
    recovery = nullptr;
    return false;
  }
  recovery = &env;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(out, bytes_ + offset, length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  recovery = nullptr;
  return true;
}

}  // namespace kavro
