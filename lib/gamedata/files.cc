#include "lib/gamedata/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/file_view.h"
#include "lib/gamedata/number_text.h"
#include "lib/gamedata/write_behind.h"
#include "platform/dos_path.h"
#include "platform/env.h"
#include "platform/fatal_signals.h"

namespace kavro {

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kZeroByte = '\0';
constexpr std::string_view kLineEnd = "\r\n";
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
// Descriptors kept open for record and byte files that no channel holds.
constexpr size_t kMaxCachedDescriptors = 32;
constexpr int64_t kLastRecordNumber = INT32_MAX;

// Record reads of a file before it is viewed through memory (file_view.h):
// a file read for only a record or two is not worth the mapping.
constexpr int kRecordReadsBeforeView = 8;
// Text input is read this much at a time.
constexpr size_t kTextWindow = size_t{64} << 10;
// Record reads past the end of the view before the view is taken again (the
// file has grown).
constexpr int kReadsPastViewBeforeRemap = 64;
// Files whose written bytes wait in memory at once (write_behind.h); one
// more has the oldest of them written first.
constexpr size_t kMaxFilesBehind = 16;
// Record and byte files opened again by name without a lookup (HUBUP2
// opens User.IO and the file of a site in turn, sites in any order).
constexpr size_t kRecentRecordFiles = 16;

// One open host file. Closed when the last channel and the cache let go.
struct Descriptor {
  int fd = -1;
  bool writable = false;
  bool uncached_writer = false;  // counted in FileLayer::uncached_writers
  dev_t device = 0;
  ino_t inode = 0;
  int64_t length_at_open = -1;  // from the opening's fstat
  // The file's length on the disk as this layer made it, and whether that
  // can be trusted: not once another descriptor may change the same file
  // (two names of it, an outside command while a channel holds it).
  int64_t disk_length = 0;
  bool length_known = false;
  // No other descriptor of this process is open on the same file (it is
  // cached, and no other name of the file was).
  bool alone = false;
  WriteBehind behind;            // written, not on the disk yet
  FileView view;                 // record reads, once the file is read often
  int record_reads = 0;
  int reads_past_view = 0;
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
};
using DescriptorRef = std::shared_ptr<Descriptor>;

struct Channel {
  bool open = false;
  FileMode mode = FileMode::kInput;
  int record_length = kDefaultRecordLength;
  DescriptorRef file;
  int64_t offset = 0;      // next byte written (output, append) or read (binary), from 0
  // Input: the file's text (up to its first Ctrl-Z) is read a window at a
  // time; `text` holds its bytes from `text_start` on, at least the item or
  // line being read, so memory does not grow with the file.
  std::string text;
  int64_t text_start = 0;
  int64_t text_end = 0;         // input: where the text ends
  int64_t last_item_byte = -1;  // input: the last byte an item can hold (-1: none)
  bool loaded = false;          // input: the text's bounds have been found
  size_t position = 0;          // input: next byte, within `text`
  int64_t physical_length = 0;  // input: the whole file, Ctrl-Z and beyond
  // Output over an existing file writes over the old bytes and cuts off what
  // is left of them when the channel closes (or when anything else looks at
  // the file first): emptying a file at the opening would make the disk
  // system free its blocks and write the file out again at the close, which
  // costs far more than the writing. `cut_fd` is the descriptor to cut while
  // a cut is due, -1 otherwise; a fatal signal's handler reads it.
  volatile int cut_fd = -1;
  int64_t old_length = 0;  // output: the length the file had when it was opened
};

// A DOS name that named an existing file or directory, and where it led.
struct CachedName {
  std::string host;
  bool is_directory = false;
};

// Lookups by std::string_view without building a key string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct RecentRecordFile {
  std::string name;
  DescriptorRef file;
};

template <typename Value>
using ByName = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

struct FileLayer {
  std::array<Channel, kLastChannel + 1> channels;
  int cuts_due = 0;  // output channels whose old bytes are still to be cut off
  // Both caches are trusted without asking the disk again: within a run
  // nothing but this layer changes the files (DOS ran one program at a time),
  // and an outside command is followed by ForgetFileCaches. The layer's own
  // deletes and creations keep them right.
  // Record and byte files by host path.
  ByName<DescriptorRef> descriptors;
  // DOS names, as spelled by the program, to what they resolved to.
  ByName<CachedName> names;
  // The last record or byte files opened, by the names they were opened
  // with: the library closes a channel and opens the same file again for
  // every record (HUBUP2 User.IO and a site file in turn for every letter).
  // The oldest place is taken next.
  std::array<RecentRecordFile, kRecentRecordFiles> recent_record_files;
  size_t next_recent = 0;
  // The files with written bytes in memory, for flushing them all and for a
  // fatal signal's handler; `next_out` is the one written first to make room.
  std::array<Descriptor* volatile, kMaxFilesBehind> behind{};
  size_t files_behind = 0;  // the places taken
  size_t next_out = 0;
  // Writable descriptors outside the cache: while one is open, no length
  // this layer keeps is trusted.
  int uncached_writers = 0;
};

// Made at its first use; asked for several times a record, so inlined.
[[gnu::always_inline]] inline FileLayer& Layer() {
  static FileLayer layer;
  return layer;
}

void ForgetBehind(const Descriptor& file) {
  FileLayer& layer = Layer();
  if (layer.files_behind == 0) return;
  for (Descriptor* volatile& slot : layer.behind) {
    if (slot != &file) continue;
    slot = nullptr;
    --layer.files_behind;
  }
}

Descriptor::~Descriptor() {
  // Every path that lets a descriptor go writes its bytes first and raises
  // what fails; this is only the last resort.
  if (!behind.empty()) {
    int64_t written_end = 0;
    (void)behind.Flush(fd, written_end);
  }
  ForgetBehind(*this);
  if (uncached_writer) --Layer().uncached_writers;
  if (fd >= 0) ::close(fd);
}

void ForgetRecentRecordFiles() {
  Layer().recent_record_files = {};
  Layer().next_recent = 0;
}

// The descriptor a record or byte file was opened with lately under this
// name; null when there is none.
DescriptorRef FindRecentRecordFile(std::string_view dos_name) {
  for (const RecentRecordFile& recent : Layer().recent_record_files) {
    if (recent.file != nullptr && recent.name == dos_name) return recent.file;
  }
  return nullptr;
}

void RememberRecordFile(std::string_view dos_name, const DescriptorRef& file) {
  FileLayer& layer = Layer();
  layer.recent_record_files[layer.next_recent] = {std::string(dos_name), file};
  layer.next_recent = (layer.next_recent + 1) % kRecentRecordFiles;
}

// The failure code for a read or write error.
int TransferFailureCode(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EBADF:
    case EACCES:
    case EPERM:
      return kPermissionDenied;
    default:
      return kDeviceIoError;
  }
}

bool SameFile(const Descriptor& a, const Descriptor& b) {
  return a.inode == b.inode && a.device == b.device;
}

// A failure that a write behind met, raised under the step in force when its
// bytes were written: the first of the first one that fails wins.
void RaiseFault(const std::optional<Fault>& fault) {
  if (!fault) return;
  StepScope at(fault->step);
  Raise(fault->code);
}

void Keep(std::optional<Fault>& first, std::optional<Fault> more) {
  if (!first) first = more;
}

// Writes the bytes `file` holds back to the disk; the failure, for the
// caller to raise once the layer is in order. `written_end`: how far the
// disk took them.
std::optional<Fault> FlushBehind(Descriptor& file, int64_t* written_end = nullptr) {
  if (file.behind.empty()) {
    ForgetBehind(file);
    return std::nullopt;
  }
  int64_t end = 0;
  const std::optional<WriteBehind::Failure> failure = file.behind.Flush(file.fd, end);
  file.disk_length = std::max(file.disk_length, end);
  ForgetBehind(file);
  if (written_end != nullptr) *written_end = end;
  if (!failure) return std::nullopt;
  return Fault{TransferFailureCode(failure->error), failure->step};
}

std::optional<Fault> FlushEveryFile() {
  std::optional<Fault> first;
  for (Descriptor* file : Layer().behind) {
    if (file != nullptr) Keep(first, FlushBehind(*file));
  }
  return first;
}

// Before `file` is read, or written through another descriptor: the bytes
// every other descriptor of the same file holds go first.
std::optional<Fault> FlushOtherNames(const Descriptor& file) {
  std::optional<Fault> first;
  const size_t others = Layer().files_behind - (file.behind.empty() ? 0 : 1);
  if (others == 0 || file.alone) return first;
  for (Descriptor* other : Layer().behind) {
    if (other != nullptr && other != &file && SameFile(*other, file)) Keep(first, FlushBehind(*other));
  }
  return first;
}

// Cuts off the old bytes an output channel has not written over: the file
// then holds exactly what the channel wrote, as if it had been emptied when
// it was opened. Later writes only lengthen it. What the channel wrote goes
// to the disk first; when the disk refuses part of it, the cut keeps only
// what it took, as a write that fails leaves the channel where it was.
std::optional<Fault> CutToWritten(Channel& c) {
  const int fd = c.cut_fd;
  if (fd < 0) return std::nullopt;
  int64_t written_end = c.offset;
  std::optional<Fault> fault = FlushBehind(*c.file, &written_end);
  const int64_t cut_at = fault ? std::min(c.offset, written_end) : c.offset;
  c.cut_fd = -1;
  --Layer().cuts_due;
  if (cut_at < c.old_length) {
    // A close does not fail; the next opening sees what is there.
    if (env::Truncate(fd, static_cast<off_t>(cut_at)) == 0) c.file->disk_length = cut_at;
  }
  return fault;
}

// Before a file is looked at other than through its output channel.
void CutBeforeUse(const Descriptor& file) {
  if (Layer().cuts_due == 0) return;
  std::optional<Fault> first;
  for (Channel& c : Layer().channels) {
    if (c.cut_fd >= 0 && SameFile(*c.file, file)) Keep(first, CutToWritten(c));
  }
  RaiseFault(first);
}

std::optional<Fault> CutEveryFile() {
  std::optional<Fault> first;
  if (Layer().cuts_due == 0) return first;
  for (Channel& c : Layer().channels) Keep(first, CutToWritten(c));
  return first;
}

// For a run that ends without closing its files: what is written goes to
// the disk, and the due cuts are made; nothing is left to raise it to.
void FinishAtExit() {
  (void)FlushEveryFile();
  (void)CutEveryFile();
}

// For a run that dies of a signal (which runs no exit handlers): pwrite and
// ftruncate are async-signal-safe.
void CutOnFatalSignal() {
  for (Descriptor* file : Layer().behind) {
    if (file != nullptr) file->behind.WriteForSignal(file->fd);
  }
  for (Channel& c : Layer().channels) {
    const int fd = c.cut_fd;
    if (fd >= 0 && c.offset < c.old_length) {
      int ignored = ftruncate(fd, static_cast<off_t>(c.offset));
      (void)ignored;
    }
  }
}

void FinishOnEveryEnding() {
  static const bool registered = [] {
    RestoreOnFatalSignal(CutOnFatalSignal);
    return std::atexit(FinishAtExit) == 0;
  }();
  (void)registered;
}

// Makes `file` one of the files with bytes behind; another is written out
// first when all places are taken.
std::optional<Fault> HoldBehind(Descriptor& file) {
  FinishOnEveryEnding();
  FileLayer& layer = Layer();
  for (Descriptor* volatile& slot : layer.behind) {
    if (slot == &file) return std::nullopt;
  }
  for (Descriptor* volatile& slot : layer.behind) {
    if (slot == nullptr) {
      slot = &file;
      ++layer.files_behind;
      return std::nullopt;
    }
  }
  Descriptor* out = layer.behind[layer.next_out];
  layer.next_out = (layer.next_out + 1) % kMaxFilesBehind;
  std::optional<Fault> fault = FlushBehind(*out);
  HoldBehind(file);
  return fault;
}

void ArmCut(Channel& c, int64_t old_length) {
  FinishOnEveryEnding();
  c.old_length = old_length;
  ++Layer().cuts_due;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  c.cut_fd = c.file->fd;
}

// The failure code for what the disk said on opening a file.
int OpenFailureCode(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    case ENAMETOOLONG:
    case EINVAL:
      return kBadFileName;
    default:
      return kPathFileAccessError;
  }
}

bool Fail(int code) {
  Raise(code);
  return false;
}

std::string ParentOf(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

// Where a DOS name lands on the host.
struct ResolvedName {
  std::string host;
  bool exists = false;
  bool is_directory = false;
};

// Host path for a DOS name, from the cache when the name was seen before.
ResolvedName Resolve(std::string_view dos_name) {
  FileLayer& layer = Layer();
  auto hit = layer.names.find(dos_name);
  if (hit != layer.names.end()) return {hit->second.host, true, hit->second.is_directory};
  ResolvedName name;
  name.host = HostPath(dos_name);
  struct stat st;
  name.exists = stat(name.host.c_str(), &st) == 0;
  if (name.exists) {
    name.is_directory = S_ISDIR(st.st_mode);
    layer.names.emplace(std::string(dos_name), CachedName{name.host, name.is_directory});
  }
  return name;
}

// A file this layer has just created under a DOS name.
void RememberCreatedFile(std::string_view dos_name, const std::string& host) {
  Layer().names.emplace(std::string(dos_name), CachedName{host, false});
}

// Reads up to `length` bytes at `offset`; returns the count, -1 on error.
ssize_t ReadAt(int fd, void* buffer, size_t length, int64_t offset) {
  size_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < length) {
    ssize_t n = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// The file's length when this layer knows it without asking the disk.
std::optional<int64_t> KnownLength(const Descriptor& file) {
  if (!file.length_known || Layer().uncached_writers > 0) return std::nullopt;
  return std::max(file.disk_length, file.behind.end());
}

// Before `length` bytes at `offset` of `file` are read from the disk: the
// bytes written behind that they meet go first. With `exact_end` (a read
// that must stop where the file ends) also those that lengthen the file.
void WriteBehindBeforeRead(Descriptor& file, int64_t offset, size_t length, bool exact_end) {
  RaiseFault(FlushOtherNames(file));
  const bool lengthens = !KnownLength(file) || (file.behind.end() > file.disk_length &&
                                                offset + static_cast<int64_t>(length) > file.disk_length);
  if (file.behind.Overlaps(offset, length) || (exact_end && !file.behind.empty() && lengthens)) {
    RaiseFault(FlushBehind(file));
  }
}


// One record's bytes at `offset`, zero bytes where the file ends; false on a
// read error (errno tells which).
bool ReadRecordBytes(Descriptor& file, char* out, size_t length, int64_t offset) {
  WriteBehindBeforeRead(file, offset, length, /*exact_end=*/false);
  if (!file.view.mapped() && ++file.record_reads >= kRecordReadsBeforeView) file.view.Map(file.fd);
  if (file.view.Copy(out, length, offset)) return true;
  if (file.view.mapped() && ++file.reads_past_view >= kReadsPastViewBeforeRemap) {
    file.reads_past_view = 0;
    file.view.Map(file.fd);
  }
  const ssize_t n = ReadAt(file.fd, out, length, offset);
  if (n < 0) return false;
  std::memset(out + n, 0, length - static_cast<size_t>(n));
  return true;
}

// Up to `length` bytes at `offset`, fewer where the file ends; the count,
// -1 on a read error (errno tells which).
ssize_t ReadRun(Descriptor& file, char* out, size_t length, int64_t offset) {
  WriteBehindBeforeRead(file, offset, length, /*exact_end=*/true);
  if (std::optional<int64_t> known = KnownLength(file)) {
    const size_t there = *known <= offset ? 0 : static_cast<size_t>(std::min<int64_t>(*known - offset, length));
    if (!file.view.mapped() && ++file.record_reads >= kRecordReadsBeforeView) file.view.Map(file.fd);
    if (there == 0 || file.view.Copy(out, there, offset)) return static_cast<ssize_t>(there);
  }
  return ReadAt(file.fd, out, length, offset);
}

bool WriteAt(int fd, const void* buffer, size_t length, int64_t offset) {
  size_t done = 0;
  const char* in = static_cast<const char*>(buffer);
  while (done < length) {
    ssize_t n = env::PWrite(fd, in + done, length - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Records written a little apart in a file read through its view (HUBUP1
// applying changes one record after another) join one run: the bytes
// between are taken from the view, as the disk holds them, and written back
// as they are, so the run goes to the disk in one write instead of one a
// record. Only while no other descriptor may change the file.
void BridgeGapFromView(Descriptor& file, int64_t offset, size_t length) {
  WriteBehind& run = file.behind;
  if (run.empty() || offset <= run.end() || !file.alone || !KnownLength(file)) return;
  const int64_t gap = std::min(offset, file.disk_length) - run.end();
  if (gap <= 0 || offset - run.end() > static_cast<int64_t>(WriteBehind::kLargestFilledGap)) return;
  if (offset + static_cast<int64_t>(length) - run.start() > static_cast<int64_t>(WriteBehind::kCapacity)) {
    return;
  }
  if (!file.view.mapped()) file.view.Map(file.fd);
  char between[WriteBehind::kLargestFilledGap];
  if (!file.view.Copy(between, static_cast<size_t>(gap), run.end())) return;
  run.Add(between, static_cast<size_t>(gap), run.end(), Runtime::Get().step());
}

// Writes `length` bytes at `offset` of `file` through its write-behind: in
// memory while they join its run, else on the disk. False (errno set) when
// a write of them fails now; a failure of earlier bytes is raised here.
bool StoreAt(Descriptor& file, const void* bytes, size_t length, int64_t offset) {
  RaiseFault(FlushOtherNames(file));
  BridgeGapFromView(file, offset, length);
  // A gap past the disk's end reads as zeros only where that end is known.
  const int64_t disk_end = KnownLength(file) ? file.disk_length : std::numeric_limits<int64_t>::max();
  if (!file.behind.Takes(offset, length, disk_end)) RaiseFault(FlushBehind(file));
  if (length > WriteBehind::kCapacity) {
    if (!WriteAt(file.fd, bytes, length, offset)) return false;
    file.disk_length = std::max(file.disk_length, offset + static_cast<int64_t>(length));
    return true;
  }
  const std::optional<Fault> made_room = file.behind.empty() ? HoldBehind(file) : std::nullopt;
  file.behind.Add(bytes, length, offset, Runtime::Get().step());
  RaiseFault(made_room);
  return true;
}

DescriptorRef MakeDescriptor(int fd, bool writable) {
  auto file = std::make_shared<Descriptor>();
  file->fd = fd;
  file->writable = writable;
  struct stat st;
  if (fstat(fd, &st) == 0) {
    file->device = st.st_dev;
    file->inode = st.st_ino;
    file->length_at_open = st.st_size;
    file->disk_length = st.st_size;
    file->length_known = true;
  }
  return file;
}

// Puts a descriptor into the cache. Two names of one file (links) each get
// a descriptor: the lengths of both are then asked of the disk.
void CacheDescriptor(const std::string& host, const DescriptorRef& file) {
  auto& cache = Layer().descriptors;
  file->alone = true;
  for (auto& [name, other] : cache) {
    if (other != file && SameFile(*other, *file)) {
      other->length_known = file->length_known = false;
      other->alone = file->alone = false;
    }
  }
  cache[host] = file;
}

// A writable descriptor kept out of the cache shares its file with whatever
// the cache holds of it.
void NoteUncachedWriter(Descriptor& file) {
  file.uncached_writer = true;
  ++Layer().uncached_writers;
  for (auto& [name, other] : Layer().descriptors) {
    if (SameFile(*other, file)) other->alone = false;
  }
}

// A freshly opened file's length once the old bytes of an output channel on
// it are cut off; -1 when the disk cannot tell.
int64_t LengthAfterCuts(const Descriptor& file) {
  if (Layer().cuts_due == 0) return file.length_at_open;
  CutBeforeUse(file);
  struct stat st;
  return fstat(file.fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Lets go of descriptors no channel holds, but not of bytes written behind.
void TrimDescriptorCache() {
  auto& cache = Layer().descriptors;
  for (auto it = cache.begin(); it != cache.end() && cache.size() > kMaxCachedDescriptors;) {
    const bool idle = it->second.use_count() == 1 && it->second->behind.empty();
    it = idle ? cache.erase(it) : std::next(it);
  }
}

// Record and byte access: read and write, created when missing, never
// shortened; a file that may only be read is opened for reading alone. A
// cached descriptor serves every later opening of the same file.
bool OpenRecordFile(const ResolvedName& name, Channel& channel) {
  auto& cache = Layer().descriptors;
  const std::string& host = name.host;
  if (name.exists) {
    auto hit = cache.find(host);
    if (hit != cache.end()) {
      channel.file = hit->second;
      return true;
    }
  }
  bool writable = true;
  int fd = env::Open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM) && name.exists) {
    writable = false;
    fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return Fail(OpenFailureCode(errno));
  channel.file = MakeDescriptor(fd, writable);
  CacheDescriptor(host, channel.file);
  TrimDescriptorCache();
  return true;
}

// Text input: the file is opened here and read on the first read, so
// opening a file only to prove it exists costs no reading.
bool OpenInputFile(const std::string& host, Channel& channel) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(errno == ENOENT ? kFileNotFound : OpenFailureCode(errno));
  channel.file = MakeDescriptor(fd, false);
  // Its length is the disk's once what was written to it is there.
  if (Layer().files_behind > 0) {
    RaiseFault(FlushOtherNames(*channel.file));
    struct stat st;
    if (fstat(fd, &st) == 0) channel.file->length_at_open = st.st_size;
  }
  const int64_t length = LengthAfterCuts(*channel.file);
  channel.physical_length = std::max<int64_t>(length, 0);
  channel.loaded = false;
  channel.position = 0;
  return true;
}

// The bounds of an input channel's text, found at its first read by one
// pass over the file: where the first Ctrl-Z ends it, and its last byte
// that is not a blank, a line end or a zero byte (no item lies past it).
bool LoadInputText(Channel& channel) {
  if (channel.loaded) return true;
  CutBeforeUse(*channel.file);
  RaiseFault(FlushOtherNames(*channel.file));
  std::string chunk(kTextWindow, '\0');
  int64_t at = 0;
  int64_t text_end = -1;
  int64_t last_item_byte = -1;
  for (;;) {
    const ssize_t n = ReadAt(channel.file->fd, chunk.data(), chunk.size(), at);
    if (n < 0) return Fail(kDeviceIoError);
    if (n == 0) break;
    for (ssize_t i = 0; i < n && text_end < 0; ++i) {
      const char ch = chunk[static_cast<size_t>(i)];
      if (ch == kCtrlZ) {
        text_end = at + i;
      } else if (ch != kBlank && ch != kCr && ch != kLf && ch != kZeroByte) {
        last_item_byte = at + i;
      }
    }
    at += n;
  }
  channel.physical_length = at;
  channel.text_end = text_end < 0 ? at : text_end;
  channel.last_item_byte = last_item_byte;
  channel.text.clear();
  channel.text_start = 0;
  channel.position = 0;
  channel.loaded = true;
  return true;
}

// True when the text holds byte `i` of the window, reading on as needed.
bool Has(Channel& c, size_t i) {
  if (i < c.text.size()) return true;
  while (c.text_start + static_cast<int64_t>(c.text.size()) < c.text_end) {
    const int64_t from = c.text_start + static_cast<int64_t>(c.text.size());
    const size_t want = static_cast<size_t>(std::min<int64_t>(kTextWindow, c.text_end - from));
    const size_t had = c.text.size();
    c.text.resize(had + want);
    const ssize_t n = ReadAt(c.file->fd, c.text.data() + had, want, from);
    c.text.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n <= 0) {
      c.text_end = from;  // the file ended early (or cannot be read): so does the text
      break;
    }
    if (i < c.text.size()) return true;
  }
  return i < c.text.size();
}

// Lets go of what was read already, once it fills a window.
void DropReadText(Channel& c) {
  if (c.position < kTextWindow) return;
  c.text.erase(0, c.position);
  c.text_start += static_cast<int64_t>(c.position);
  c.position = 0;
}

// The cached descriptor of an existing file that may be written, or a new
// one opened for reading and writing and cached; null when the file cannot be
// opened so (the caller then opens it as its mode asks).
DescriptorRef WritableDescriptor(const ResolvedName& name, int64_t& length) {
  auto& cache = Layer().descriptors;
  if (name.exists) {
    auto hit = cache.find(name.host);
    if (hit != cache.end() && hit->second->writable) {
      CutBeforeUse(*hit->second);
      // An append looks at the file's last bytes, and the length is the disk's.
      RaiseFault(FlushBehind(*hit->second));
      struct stat st;
      length = fstat(hit->second->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
      return hit->second;
    }
  }
  const int fd = env::Open(name.host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return nullptr;
  DescriptorRef file = MakeDescriptor(fd, true);
  length = LengthAfterCuts(*file);
  CacheDescriptor(name.host, file);
  TrimDescriptorCache();
  return file;
}

// Text output empties the file (see Channel::cut_fd); text append writes
// after its last byte, or from the first Ctrl-Z of its last 128 bytes on
// (what lies from there on is never read as text, so it is cut off rather
// than left behind the new text). The old length of an output file is that
// of the disk, returned through `old_length`, for the caller to arm the cut.
// The descriptor is shared with record access and kept, so a log that gets
// a line at a time is not opened again for every line.
bool OpenWriteFile(const ResolvedName& name, FileMode mode, Channel& channel, int64_t& old_length) {
  int64_t length = -1;
  channel.file = WritableDescriptor(name, length);
  if (channel.file == nullptr) {
    const int flags = mode == FileMode::kOutput ? (O_WRONLY | O_CREAT) : (O_RDWR | O_CREAT);
    const int fd = env::Open(name.host.c_str(), flags | O_CLOEXEC, kNewFileMode);
    if (fd < 0) return Fail(OpenFailureCode(errno));
    channel.file = MakeDescriptor(fd, true);
    NoteUncachedWriter(*channel.file);
    length = LengthAfterCuts(*channel.file);
  }
  if (length < 0) return Fail(kDeviceIoError);
  const int fd = channel.file->fd;
  channel.offset = 0;
  old_length = mode == FileMode::kOutput ? length : 0;
  if (mode == FileMode::kAppend) {
    const int64_t window = std::min<int64_t>(length, kAppendCtrlZWindow);
    std::string tail(static_cast<size_t>(window), '\0');
    if (ReadAt(fd, tail.data(), tail.size(), length - window) != static_cast<ssize_t>(window)) {
      return Fail(kDeviceIoError);
    }
    size_t ctrl_z = tail.find(kCtrlZ);
    channel.offset = length;
    if (ctrl_z != std::string::npos) {
      channel.offset = length - window + static_cast<int64_t>(ctrl_z);
      if (env::Truncate(fd, static_cast<off_t>(channel.offset)) != 0) return Fail(TransferFailureCode(errno));
      channel.file->disk_length = channel.offset;
    }
  }
  return true;
}

// The open channel, or a failure with code 52.
Channel* OpenChannel(int channel) {
  if (channel < kFirstChannel || channel > kLastChannel || !Layer().channels[static_cast<size_t>(channel)].open) {
    Raise(kBadFileNameOrNumber);
    return nullptr;
  }
  return &Layer().channels[static_cast<size_t>(channel)];
}

bool IsRecordMode(FileMode mode) { return mode == FileMode::kRandom || mode == FileMode::kBinary; }

// The text-input channel for a read, or the failure the mode gives.
Channel* InputChannel(int channel) {
  Channel* c = OpenChannel(channel);
  if (c == nullptr) return nullptr;
  if (IsRecordMode(c->mode)) {
    Raise(kBadFileMode);
    return nullptr;
  }
  if (c->mode != FileMode::kInput) {
    Raise(kInputPastEnd);
    return nullptr;
  }
  if (!LoadInputText(*c)) return nullptr;
  DropReadText(*c);
  return c;
}

bool IsItemBlank(char c) { return c == kBlank || c == kZeroByte; }

// True when no item character is left: only blanks, line ends and zero bytes.
bool NothingLeft(const Channel& c) {
  return c.text_start + static_cast<int64_t>(c.position) > c.last_item_byte;
}

// Consumes a CR and the LF right after it.
void ConsumeLineEnd(Channel& c) {
  if (Has(c, c.position) && c.text[c.position] == kCr) {
    ++c.position;
    if (Has(c, c.position) && c.text[c.position] == kLf) ++c.position;
  }
}

// After a quoted item or a number ended by a blank: blanks, then one comma
// or one CR LF.
void ConsumeSeparator(Channel& c) {
  while (Has(c, c.position) && IsItemBlank(c.text[c.position])) ++c.position;
  if (!Has(c, c.position)) return;
  if (c.text[c.position] == kComma) {
    ++c.position;
  } else {
    ConsumeLineEnd(c);
  }
}

// One text item; `numeric` makes a blank end it too and quotes plain text.
// (The window may grow while an item is read: bytes are taken by index.)
bool ReadItemText(int channel, bool numeric, std::string& item) {
  Channel* c = InputChannel(channel);
  if (c == nullptr) return false;
  if (NothingLeft(*c)) return Fail(kInputPastEnd);
  while (Has(*c, c->position) && IsItemBlank(c->text[c->position])) ++c->position;
  item.clear();

  if (!numeric && c->text[c->position] == kQuote) {
    size_t i = c->position + 1;
    for (; Has(*c, i) && c->text[i] != kQuote; ++i) {
      if (c->text[i] != kZeroByte) item.push_back(c->text[i]);
    }
    c->position = Has(*c, i) ? i + 1 : i;
    ConsumeSeparator(*c);
    return true;
  }

  size_t i = c->position;
  while (Has(*c, i)) {
    const char ch = c->text[i];
    if (ch == kComma || ch == kCr || (numeric && ch == kBlank)) break;
    if (ch != kZeroByte) item.push_back(ch);
    ++i;
  }
  c->position = i;
  if (Has(*c, i)) {
    if (c->text[i] == kComma) {
      ++c->position;
    } else if (c->text[i] == kCr) {
      ConsumeLineEnd(*c);
    } else {
      ConsumeSeparator(*c);
    }
  }
  size_t first = item.find_first_not_of(" \t");
  if (first == std::string::npos) {
    item.clear();
  } else {
    item.erase(0, first);
    item.erase(item.find_last_not_of(kBlank) + 1);
  }
  return true;
}

bool WriteChannelText(int channel, std::string_view text, bool line_end) {
  Channel* c = OpenChannel(channel);
  if (c == nullptr) return false;
  if (c->mode != FileMode::kOutput && c->mode != FileMode::kAppend) return Fail(kBadFileMode);
  std::string bytes(text);
  if (line_end) bytes += kLineEnd;
  if (!StoreAt(*c->file, bytes.data(), bytes.size(), c->offset)) return Fail(TransferFailureCode(errno));
  c->offset += static_cast<int64_t>(bytes.size());
  return true;
}

// The channel for a record transfer, or the failure its state gives.
Channel* RecordChannel(int channel, int64_t record_number, size_t length) {
  Channel* c = OpenChannel(channel);
  if (c == nullptr) return nullptr;
  if (!IsRecordMode(c->mode)) {
    Raise(kBadFileMode);
    return nullptr;
  }
  if (record_number <= 0 || record_number > kLastRecordNumber) {
    Raise(kBadRecordNumber);
    return nullptr;
  }
  if (c->mode == FileMode::kRandom && length > static_cast<size_t>(c->record_length)) {
    Raise(kBadRecordLength);
    return nullptr;
  }
  CutBeforeUse(*c->file);
  return c;
}

int64_t RecordOffset(const Channel& c, int64_t record_number) {
  const int64_t length = c.mode == FileMode::kBinary ? 1 : c.record_length;
  return (record_number - 1) * length;
}

// Closes the channel: its cut is made, and the bytes of a descriptor that
// goes with it are written (nothing else holds it: a cache forgotten while
// the channel stayed open). The failure, for the caller to raise.
std::optional<Fault> CloseChannel(Channel& c) {
  std::optional<Fault> fault = CutToWritten(c);
  DescriptorRef file = std::move(c.file);
  c = Channel{};
  if (file != nullptr && file.use_count() == 1) Keep(fault, FlushBehind(*file));
  return fault;
}

}  // namespace

bool OpenFile(std::string_view dos_name, int channel, FileMode mode, int record_length) {
  if (channel < kFirstChannel || channel > kLastChannel) return Fail(kBadFileNameOrNumber);
  if (record_length <= 0) return Fail(kIllegalFunctionCall);
  Channel& c = Layer().channels[static_cast<size_t>(channel)];
  if (c.open) return Fail(kFileAlreadyOpen);
  if (dos_name.empty()) return Fail(kBadFileNameOrNumber);
  if (IsRecordMode(mode)) {
    if (DescriptorRef recent = FindRecentRecordFile(dos_name)) {
      CutBeforeUse(*recent);
      c.mode = mode;
      c.record_length = record_length;
      c.file = std::move(recent);
      c.open = true;
      return true;
    }
  }

  const ResolvedName name = Resolve(dos_name);
  const std::string& host = name.host;
  if (name.is_directory) return Fail(kPathFileAccessError);
  if (!name.exists) {
    const std::string parent = ParentOf(host);
    if (!parent.empty() && !HostIsDirectory(parent)) return Fail(kPathNotFound);
  }

  Channel fresh;
  fresh.mode = mode;
  fresh.record_length = record_length;
  int64_t old_length = 0;
  bool ok = false;
  switch (mode) {
    case FileMode::kInput:
      ok = OpenInputFile(host, fresh);
      break;
    case FileMode::kOutput:
    case FileMode::kAppend:
      ok = OpenWriteFile(name, mode, fresh, old_length);
      break;
    case FileMode::kRandom:
    case FileMode::kBinary:
      ok = OpenRecordFile(name, fresh);
      if (ok) CutBeforeUse(*fresh.file);
      break;
  }
  if (!ok) return false;
  if (!name.exists && mode != FileMode::kInput) RememberCreatedFile(dos_name, host);
  if (IsRecordMode(mode)) RememberRecordFile(dos_name, fresh.file);
  fresh.open = true;
  c = std::move(fresh);
  if (old_length > 0) ArmCut(c, old_length);
  return true;
}

// A channel's close leaves what it wrote behind in memory while the file's
// descriptor stays cached (a file that is closed and opened again for every
// record is written once); the bytes of a descriptor that goes with the
// channel are written now. What fails is raised once the channel is closed.
void CloseFile(int channel) {
  if (channel < kFirstChannel || channel > kLastChannel) return;
  RaiseFault(CloseChannel(Layer().channels[static_cast<size_t>(channel)]));
}

// Closing every file, as the programs do between steps, writes every byte
// written behind.
void CloseAllFiles() {
  std::optional<Fault> fault;
  for (Channel& c : Layer().channels) {
    if (c.open) Keep(fault, CloseChannel(c));
  }
  Keep(fault, FlushEveryFile());
  RaiseFault(fault);
}

void FlushFiles() {
  std::optional<Fault> fault = FlushEveryFile();
  Keep(fault, CutEveryFile());
  RaiseFault(fault);
}

bool ChannelIsOpen(int channel) {
  return channel >= kFirstChannel && channel <= kLastChannel &&
         Layer().channels[static_cast<size_t>(channel)].open;
}

bool ReadItem(int channel, std::string& target) {
  std::string item;
  if (!ReadItemText(channel, false, item)) return false;
  target = std::move(item);
  return true;
}

bool ReadNumber(int channel, double& target) {
  std::string item;
  if (!ReadItemText(channel, true, item)) return false;
  target = ParseNumberText(item);
  return true;
}

bool ReadNumber(int channel, float& target) {
  double value = 0;
  if (!ReadNumber(channel, value)) return false;
  if (value > static_cast<double>(std::numeric_limits<float>::max()) ||
      value < -static_cast<double>(std::numeric_limits<float>::max())) {
    return Fail(kOverflow);
  }
  target = static_cast<float>(value);
  return true;
}

bool ReadLine(int channel, std::string& target) {
  Channel* c = InputChannel(channel);
  if (c == nullptr) return false;
  if (!Has(*c, c->position)) return Fail(kInputPastEnd);
  std::string line;
  size_t i = c->position;
  bool after_lf = false;
  for (; Has(*c, i); ++i) {
    const char ch = c->text[i];
    if (ch == kCr && !after_lf) break;
    after_lf = ch == kLf;
    if (ch != kZeroByte) line.push_back(ch);
  }
  c->position = i;
  ConsumeLineEnd(*c);
  target = std::move(line);
  return true;
}

bool AtEndOfFile(int channel) {
  Channel* c = OpenChannel(channel);
  if (c == nullptr) return true;
  if (c->mode == FileMode::kInput) return !LoadInputText(*c) || !Has(*c, c->position);
  if (IsRecordMode(c->mode)) return c->offset >= FileLength(channel);
  return true;
}

bool WriteText(int channel, std::string_view text, bool line_end) {
  return WriteChannelText(channel, text, line_end);
}

bool WriteNumber(int channel, float value, bool line_end) {
  return WriteChannelText(channel, SingleItem(value), line_end);
}

bool GetRecord(int channel, int64_t record_number, void* buffer, size_t length) {
  Channel* c = RecordChannel(channel, record_number, length);
  if (c == nullptr) return false;
  const int64_t offset = RecordOffset(*c, record_number);
  // Read aside first so a failed read leaves the caller's buffer as it was.
  static thread_local std::vector<char> scratch;
  scratch.resize(length);
  if (!ReadRecordBytes(*c->file, scratch.data(), length, offset)) return Fail(TransferFailureCode(errno));
  std::memcpy(buffer, scratch.data(), length);
  if (c->mode == FileMode::kBinary) c->offset = offset + static_cast<int64_t>(length);
  return true;
}

bool PutRecord(int channel, int64_t record_number, const void* buffer, size_t length) {
  Channel* c = RecordChannel(channel, record_number, length);
  if (c == nullptr) return false;
  if (!c->file->writable) return Fail(kPermissionDenied);
  const int64_t offset = RecordOffset(*c, record_number);
  if (!StoreAt(*c->file, buffer, length, offset)) return Fail(TransferFailureCode(errno));
  if (c->mode == FileMode::kBinary) c->offset = offset + static_cast<int64_t>(length);
  return true;
}

bool ReadBytes(int channel, size_t count, std::string& out) {
  Channel* c = OpenChannel(channel);
  if (c == nullptr) return false;
  if (c->mode != FileMode::kBinary) return Fail(kBadFileMode);
  CutBeforeUse(*c->file);
  // Read aside first so a failed read leaves `out` as it was. The two buffers
  // change places, so a caller that reads run after run into one string
  // reuses both instead of asking for fresh memory every time.
  static std::string scratch;
  scratch.resize(count);
  ssize_t n = ReadRun(*c->file, scratch.data(), count, c->offset);
  if (n < 0) return Fail(TransferFailureCode(errno));
  scratch.resize(static_cast<size_t>(n));
  c->offset += n;
  out.swap(scratch);
  return true;
}

bool WriteBytes(int channel, std::string_view bytes) {
  Channel* c = OpenChannel(channel);
  if (c == nullptr) return false;
  if (c->mode != FileMode::kBinary) return Fail(kBadFileMode);
  if (!c->file->writable) return Fail(kPermissionDenied);
  CutBeforeUse(*c->file);
  if (!StoreAt(*c->file, bytes.data(), bytes.size(), c->offset)) return Fail(TransferFailureCode(errno));
  c->offset += static_cast<int64_t>(bytes.size());
  return true;
}

bool SetPosition(int channel, int64_t position) {
  Channel* c = OpenChannel(channel);
  if (c == nullptr) return false;
  if (!IsRecordMode(c->mode)) return Fail(kBadFileMode);
  if (position <= 0 || position > kLastRecordNumber) return Fail(kBadRecordNumber);
  c->offset = RecordOffset(*c, position);
  return true;
}

int64_t FileLength(int channel) {
  if (!ChannelIsOpen(channel)) return 0;
  const Channel& c = Layer().channels[static_cast<size_t>(channel)];
  if (c.mode == FileMode::kInput) return c.physical_length;
  if (c.cut_fd >= 0) return std::max(c.offset, int64_t{0});  // emptied, then written up to `offset`
  CutBeforeUse(*c.file);
  if (std::optional<int64_t> known = KnownLength(*c.file)) return *known;
  RaiseFault(FlushOtherNames(*c.file));
  RaiseFault(FlushBehind(*c.file));
  struct stat st;
  if (fstat(c.file->fd, &st) != 0) return 0;
  return st.st_size;
}

bool DeleteFiles(std::string_view dos_pattern) {
  if (dos_pattern.empty()) return Fail(kBadFileNameOrNumber);
  const std::vector<std::string> matches = FindMatchingFiles(dos_pattern);
  if (matches.empty()) return Fail(kFileNotFound);
  FileLayer& layer = Layer();
  // A name may come back later under another spelling, so every cached name
  // goes; a cached descriptor goes when it holds a deleted file, whatever
  // path it was cached under.
  layer.names.clear();
  ForgetRecentRecordFiles();
  for (const std::string& host : matches) {
    struct stat st;
    const bool known = stat(host.c_str(), &st) == 0;
    if (known) {
      // What was written to it reaches the disk first, and fails as it would have.
      std::optional<Fault> fault;
      for (Descriptor* file : layer.behind) {
        if (file != nullptr && file->inode == st.st_ino && file->device == st.st_dev) {
          Keep(fault, FlushBehind(*file));
        }
      }
      RaiseFault(fault);
    }
    if (env::Unlink(host.c_str()) != 0) return Fail(kPathFileAccessError);
    layer.descriptors.erase(host);
    if (!known) continue;
    for (auto it = layer.descriptors.begin(); it != layer.descriptors.end();) {
      const bool same = it->second->inode == st.st_ino && it->second->device == st.st_dev;
      it = same ? layer.descriptors.erase(it) : std::next(it);
    }
  }
  return true;
}

void ForgetFileCaches() {
  std::optional<Fault> fault = FlushEveryFile();
  Keep(fault, CutEveryFile());
  ForgetRecentRecordFiles();
  // A file a channel still holds may have been changed by another program.
  for (Channel& c : Layer().channels) {
    if (c.open && c.file != nullptr) c.file->length_known = c.file->alone = false;
  }
  Layer().descriptors.clear();
  Layer().names.clear();
  RaiseFault(fault);
}

}  // namespace kavro
