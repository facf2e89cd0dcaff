#include "outside/parallel_deflate.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <thread>
#include <vector>

namespace kavro {

namespace {

constexpr size_t kBlock = size_t{128} << 10;
constexpr size_t kDictionary = size_t{32} << 10;  // deflate's window
constexpr unsigned kMostWorkers = 8;
constexpr int kRawDeflate = -15;  // window bits: the stream without a wrapper
constexpr int kMemoryLevel = 8;   // zlib's default
constexpr size_t kFlushMarker = 16;  // what a sync flush may add past deflateBound

struct Block {
  std::vector<unsigned char> bytes;  // the dictionary, then the block's own bytes
  size_t dictionary = 0;
  bool last = false;
  std::vector<unsigned char> output;
  uint32_t crc = 0;
  bool ok = false;
  // Made once and reset for every block, so its memory is not asked for
  // anew each time.
  z_stream z{};
  bool started = false;

  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    if (started) deflateEnd(&z);
  }
  size_t length() const { return bytes.size() - dictionary; }
};

void Deflate(Block& b, int level) {
  z_stream& z = b.z;
  b.ok = false;
  if (!b.started) {
    if (deflateInit2(&z, level, Z_DEFLATED, kRawDeflate, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) return;
    b.started = true;
  } else if (deflateReset(&z) != Z_OK) {
    return;
  }
  if (b.dictionary > 0 &&
      deflateSetDictionary(&z, b.bytes.data(), static_cast<uInt>(b.dictionary)) != Z_OK) {
    return;
  }
  b.output.resize(deflateBound(&z, static_cast<uLong>(b.length())) + kFlushMarker);
  z.next_in = b.bytes.data() + b.dictionary;
  z.avail_in = static_cast<uInt>(b.length());
  z.next_out = b.output.data();
  z.avail_out = static_cast<uInt>(b.output.size());
  for (;;) {
    const int rc = deflate(&z, b.last ? Z_FINISH : Z_SYNC_FLUSH);
    // A flush is whole once deflate stops short of the space it was given.
    const bool flushed = z.avail_in == 0 && z.avail_out > 0 && (rc == Z_OK || rc == Z_BUF_ERROR);
    if (b.last ? rc == Z_STREAM_END : flushed) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return;
    const size_t used = b.output.size() - z.avail_out;
    b.output.resize(b.output.size() * 2);
    z.next_out = b.output.data() + used;
    z.avail_out = static_cast<uInt>(b.output.size() - used);
  }
  b.output.resize(b.output.size() - z.avail_out);
  b.crc = static_cast<uint32_t>(crc32(0, b.bytes.data() + b.dictionary, static_cast<uInt>(b.length())));
  b.ok = true;
}

// Reads `length` bytes at `offset`; false when the file gives fewer.
bool ReadFully(int in, unsigned char* out, size_t length, uint64_t offset) {
  while (length > 0) {
    const ssize_t n = ::pread(in, out, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    length -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

bool DeflateInParallel(int in, uint64_t size, int level, ReplacingFile& out, DeflatedFile& result) {
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
  std::vector<Block> blocks(workers);  // each keeps its buffers from round to round
  std::vector<unsigned char> dictionary;  // the last bytes read so far
  uint64_t offset = 0;
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t compressed = 0;
  bool last_done = false;
  while (!last_done) {
    // A round: the next blocks, read in order, deflated side by side.
    size_t count = 0;
    while (count < workers && !last_done) {
      Block& b = blocks[count++];
      const size_t length = static_cast<size_t>(std::min<uint64_t>(kBlock, size - offset));
      b.dictionary = dictionary.size();
      b.bytes.assign(dictionary.begin(), dictionary.end());
      b.bytes.resize(b.dictionary + length);
      if (!ReadFully(in, b.bytes.data() + b.dictionary, length, offset)) return false;
      offset += length;
      b.last = last_done = offset == size;
      const size_t keep = std::min(kDictionary, b.bytes.size());
      dictionary.assign(b.bytes.end() - static_cast<std::ptrdiff_t>(keep), b.bytes.end());
    }
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < count; ++i) helpers.emplace_back(Deflate, std::ref(blocks[i]), level);
    Deflate(blocks[0], level);
    for (std::thread& helper : helpers) helper.join();
    for (size_t i = 0; i < count; ++i) {
      const Block& b = blocks[i];
      if (!b.ok) return false;
      const std::string_view bytes(reinterpret_cast<const char*>(b.output.data()), b.output.size());
      if (!out.Write(bytes)) return false;
      crc = static_cast<uint32_t>(crc32_combine(crc, b.crc, static_cast<z_off_t>(b.length())));
      compressed += b.output.size();
    }
  }
  result = {size, compressed, crc};
  return true;
}

}  // namespace kavro
