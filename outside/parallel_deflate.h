// Deflating a large file on several cores at once, into one deflate stream
// that any inflater reads (Info-ZIP's unzip, libzip, zlib).
//
// The file is cut into blocks that worker threads deflate side by side,
// while the blocks before them are written out and those after them read
// in (at most two blocks a worker in memory); each block is primed with the 32 KiB of the file before it, so it
// finds the same matches a single pass would, and each but the last ends on
// a byte boundary with an empty stored block (zlib's sync flush), so the
// blocks' bytes, put one after another, are one stream whose last block is
// final. Memory stays the same whatever the file's size.
#ifndef KAVRO_OUTSIDE_PARALLEL_DEFLATE_H_
#define KAVRO_OUTSIDE_PARALLEL_DEFLATE_H_

#include <cstdint>

#include "outside/host_files.h"

namespace kavro {

struct DeflatedFile {
  uint64_t size = 0;             // of what was read
  uint64_t compressed_size = 0;  // of the stream written
  uint32_t crc = 0;              // CRC-32 of what was read
};

// Deflates the `size` bytes `in` holds from its start at zlib's `level` and
// writes the raw stream (no zlib or gzip wrapping) after what `out` holds.
// False when `in` cannot be read or `out` cannot be written.
bool DeflateInParallel(int in, uint64_t size, int level, ReplacingFile& out, DeflatedFile& result);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_PARALLEL_DEFLATE_H_
