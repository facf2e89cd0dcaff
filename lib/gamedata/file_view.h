// A read-only view of a record file through the page cache, for the record
// reads the programs make one at a time: a copy out of memory instead of a
// read(2) for every record.
//
// The view shows the file as the disk has it at every moment: writes through
// any descriptor (this program writes with pwrite) land in the same page
// cache. A part of the view the file no longer reaches (it was cut shorter,
// by this program or another) and a page the disk cannot give are not read
// from memory: Copy says so and the caller reads with pread, which gives the
// bytes, the end of the file or the error as it always did.
//
// Only a window of the file is mapped at a time, and all views together map
// at most kMappedBudget bytes (the least recently used window goes first),
// so what a program keeps resident does not grow with the files it reads.
#ifndef KAVRO_GAMEDATA_FILE_VIEW_H_
#define KAVRO_GAMEDATA_FILE_VIEW_H_

#include <cstddef>
#include <cstdint>

namespace kavro {

class FileView {
 public:
  static constexpr size_t kWindow = size_t{1} << 20;
  static constexpr size_t kMappedBudget = 4 * kWindow;

  FileView() = default;
  ~FileView() { Unmap(); }
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // Views `fd` as long as it is now; no view of an empty file.
  void Map(int fd);
  void Unmap();
  bool mapped() const { return length_ > 0; }

  // Copies `length` bytes at `offset` when they lie within the file as it
  // was viewed and the file still holds them; false otherwise (nothing is
  // promised of `out`).
  bool Copy(void* out, size_t length, int64_t offset);

 private:
  bool MapWindow(int64_t offset, size_t length);
  void UnmapWindow();

  int fd_ = -1;
  size_t length_ = 0;              // of the file, when it was viewed
  const char* window_ = nullptr;   // the mapped part
  int64_t window_start_ = 0;
  size_t window_length_ = 0;
  uint64_t last_use_ = 0;
};

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_FILE_VIEW_H_
