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
#ifndef KAVRO_GAMEDATA_FILE_VIEW_H_
#define KAVRO_GAMEDATA_FILE_VIEW_H_

#include <cstddef>
#include <cstdint>

namespace kavro {

class FileView {
 public:
  FileView() = default;
  ~FileView() { Unmap(); }
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // Maps the whole of `fd` as it is long now; no view of an empty file or
  // when mapping fails.
  void Map(int fd);
  void Unmap();
  bool mapped() const { return bytes_ != nullptr; }

  // Copies `length` bytes at `offset` when they lie within the view and the
  // file still holds them; false otherwise (nothing is promised of `out`).
  bool Copy(void* out, size_t length, int64_t offset) const;

 private:
  const char* bytes_ = nullptr;
  size_t length_ = 0;
};

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_FILE_VIEW_H_
