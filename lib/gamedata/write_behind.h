// Bytes the program wrote to one file that the disk does not hold yet.
//
// The file layer keeps one run of them per file and writes the run in one
// call when a write does not join it, when it is full, and wherever the
// layer flushes (before anything else looks at the file, before an outside
// command, at the end of the run, on a fatal signal). A run is the bytes of
// [start, start + size), as the file is to hold them: later writes into it
// replace its bytes, and a write a little past its end joins it when the gap
// lies wholly beyond the file's end on the disk (the gap is written as zero
// bytes, which is what the disk gives there anyway). The layer bridges a
// small gap within the file itself by storing the bytes the disk holds there
// first (files.cc), so records written a few apart still go in one write.
//
// A failed write is reported with the step that was in force when its first
// byte that the disk did not take was stored, for the caller to raise.
#ifndef KAVRO_GAMEDATA_WRITE_BEHIND_H_
#define KAVRO_GAMEDATA_WRITE_BEHIND_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kavro {

class WriteBehind {
 public:
  static constexpr size_t kCapacity = size_t{64} << 10;
  static constexpr size_t kLargestFilledGap = 4096;

  struct Failure {
    int error;  // errno of the write
    int step;
  };

  bool empty() const { return size_ == 0; }
  int64_t start() const { return start_; }
  int64_t end() const { return start_ + static_cast<int64_t>(size_); }
  bool Overlaps(int64_t offset, size_t length) const {
    return !empty() && offset < end() && offset + static_cast<int64_t>(length) > start_;
  }

  // True when `length` bytes at `offset` can join the run: it is empty, or
  // they fall within it or after it (past a gap as above) and it has room.
  bool Takes(int64_t offset, size_t length, int64_t disk_length) const;

  // Stores the bytes; Takes() must hold. `step`: the step in force.
  void Add(const void* bytes, size_t length, int64_t offset, int step);

  // Writes the run at its place and empties it. `written_end` gets the end
  // of what the disk holds of it (the run's end when all went well).
  std::optional<Failure> Flush(int fd, int64_t& written_end);

  // For a fatal signal's handler: writes the run as it stands, nothing
  // more (async-signal-safe).
  void WriteForSignal(int fd) const;

 private:
  std::unique_ptr<char[]> bytes_;  // kCapacity, made at the first write
  volatile size_t size_ = 0;
  int64_t start_ = 0;
  // Where in the run the step in force changed: (byte, step).
  std::vector<std::pair<size_t, int>> steps_;
};

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_WRITE_BEHIND_H_
