#include "lib/gamedata/write_behind.h"

#include <errno.h>

#include <atomic>
#include <cstring>

#include "platform/env.h"

namespace kavro {

bool WriteBehind::Takes(int64_t offset, size_t length, int64_t disk_length) const {
  if (length > kCapacity) return false;
  if (empty()) return true;
  if (offset < start_) return false;
  const int64_t new_end = std::max(end(), offset + static_cast<int64_t>(length));
  if (new_end - start_ > static_cast<int64_t>(kCapacity)) return false;
  if (offset <= end()) return true;
  return offset - end() <= static_cast<int64_t>(kLargestFilledGap) && end() >= disk_length;
}

void WriteBehind::Add(const void* bytes, size_t length, int64_t offset, int step) {
  if (!bytes_) bytes_ = std::make_unique<char[]>(kCapacity);
  if (empty()) {
    start_ = offset;
    steps_.clear();
  }
  const size_t at = static_cast<size_t>(offset - start_);
  const size_t size = size_;
  if (at > size) std::memset(bytes_.get() + size, 0, at - size);  // the gap
  std::memcpy(bytes_.get() + at, bytes, length);
  if (steps_.empty() || steps_.back().second != step) steps_.emplace_back(std::min(at, size), step);
  // The size grows only once the bytes are there, for a signal's handler.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  size_ = std::max(size, at + length);
}

std::optional<WriteBehind::Failure> WriteBehind::Flush(int fd, int64_t& written_end) {
  const size_t size = size_;
  size_t done = 0;
  int error = 0;
  while (done < size) {
    const ssize_t n = env::PWrite(fd, bytes_.get() + done, size - done, static_cast<off_t>(start_ + done));
    if (n <= 0) {
      error = n == 0 ? ENOSPC : errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  written_end = start_ + static_cast<int64_t>(done);
  size_ = 0;
  if (error == 0) return std::nullopt;
  int step = steps_.front().second;
  for (const auto& [at, in_force] : steps_) {
    if (at <= done) step = in_force;
  }
  return Failure{error, step};
}

void WriteBehind::WriteForSignal(int fd) const {
  const size_t size = size_;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = env::PWrite(fd, bytes_.get() + done, size - done, static_cast<off_t>(start_ + done));
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace kavro
