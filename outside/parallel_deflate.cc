#include "outside/parallel_deflate.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <condition_variable>
#include <mutex>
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
  size_t length() const { return bytes.size() - dictionary; }
};

// A worker's deflater, made once and reset for every block, so its memory
// is not asked for anew each time.
struct Deflater {
  z_stream z{};
  bool started = false;

  Deflater() = default;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (started) deflateEnd(&z);
  }
};

void Deflate(Deflater& deflater, Block& b, int level) {
  z_stream& z = deflater.z;
  b.ok = false;
  if (!deflater.started) {
    if (deflateInit2(&z, level, Z_DEFLATED, kRawDeflate, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) return;
    deflater.started = true;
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

// The blocks in flight: read in order by the caller's thread, deflated by
// the workers in any order as they come free, written in order. Reading and
// writing go on while the workers deflate, and no worker waits for the
// slowest of a batch.
class Pipeline {
 public:
  Pipeline(unsigned workers, int level) : blocks_(2 * workers), level_(level) {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~Pipeline() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // The slot for the next block to read; only while the pipeline is not
  // Full(), so no worker holds it. The caller's thread alone moves `read_`
  // and `written_`.
  Block& NextToRead() { return blocks_[read_ % blocks_.size()]; }
  // The block NextToRead() gave is read: a worker may take it.
  void Read() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      ++read_;
    }
    wake_.notify_one();
  }
  bool AllWritten() const { return written_ == read_; }
  bool Full() const { return read_ - written_ == blocks_.size(); }
  // The oldest block not yet written, once it is deflated.
  const Block& NextToWrite() {
    std::unique_lock<std::mutex> hold(mutex_);
    done_.wait(hold, [this] { return deflated_[written_ % blocks_.size()]; });
    return blocks_[written_ % blocks_.size()];
  }
  void Written() {
    std::lock_guard<std::mutex> hold(mutex_);
    deflated_[written_ % blocks_.size()] = false;
    ++written_;
  }

 private:
  void Work() {
    Deflater deflater;
    for (;;) {
      size_t index = 0;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        wake_.wait(hold, [this] { return stopping_ || taken_ < read_; });
        if (stopping_) return;
        index = taken_++ % blocks_.size();
      }
      Deflate(deflater, blocks_[index], level_);
      {
        std::lock_guard<std::mutex> hold(mutex_);
        deflated_[index] = true;
      }
      done_.notify_all();
    }
  }

  std::vector<Block> blocks_;
  std::vector<bool> deflated_ = std::vector<bool>(blocks_.size(), false);
  const int level_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a block was read, or the end
  std::condition_variable done_;  // a block was deflated
  size_t read_ = 0, taken_ = 0, written_ = 0;  // blocks so far
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

bool DeflateInParallel(int in, uint64_t size, int level, ReplacingFile& out, DeflatedFile& result) {
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
  Pipeline pipeline(workers, level);
  std::vector<unsigned char> dictionary;  // the last bytes read so far
  uint64_t offset = 0;
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t compressed = 0;
  bool last_read = false;
  while (!last_read || !pipeline.AllWritten()) {
    if (!last_read && !pipeline.Full()) {
      Block& b = pipeline.NextToRead();
      const size_t length = static_cast<size_t>(std::min<uint64_t>(kBlock, size - offset));
      b.dictionary = dictionary.size();
      b.bytes.assign(dictionary.begin(), dictionary.end());
      b.bytes.resize(b.dictionary + length);
      if (!ReadFully(in, b.bytes.data() + b.dictionary, length, offset)) return false;
      offset += length;
      b.last = last_read = offset == size;
      const size_t keep = std::min(kDictionary, b.bytes.size());
      dictionary.assign(b.bytes.end() - static_cast<std::ptrdiff_t>(keep), b.bytes.end());
      pipeline.Read();
      continue;
    }
    const Block& b = pipeline.NextToWrite();
    if (!b.ok) return false;
    const std::string_view bytes(reinterpret_cast<const char*>(b.output.data()), b.output.size());
    if (!out.Write(bytes)) return false;
    crc = static_cast<uint32_t>(crc32_combine(crc, b.crc, static_cast<z_off_t>(b.length())));
    compressed += b.output.size();
    pipeline.Written();
  }
  result = {size, compressed, crc};
  return true;
}

}  // namespace kavro
