#include "outside/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>

#include "outside/host_files.h"
#include "outside/parallel_deflate.h"

namespace kavro {

namespace {

constexpr size_t kReadChunk = 1 << 16;
constexpr zip_uint32_t kDeflateLevel = 6;
// Members this large (two of the deflater's blocks) are deflated on several
// cores (parallel_deflate.h).
constexpr off_t kDeflateAlone = off_t{256} << 10;

// zip_open reports failure as a bare code, with no archive to ask for a message. The text belongs
// to the zip_error_t, so it is copied before zip_error_fini releases it.
std::string ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

}  // namespace

// Defined here so that the header needs no zip.h. The archive is open for reading only, so
// zip_discard, which closes without writing, is enough.
struct ZipReader::Handle {
  zip_t* archive = nullptr;
  ~Handle() {
    if (archive != nullptr) zip_discard(archive);
  }
};

ZipReader::ZipReader() : handle_(std::make_unique<Handle>()) {}
// Must stay in this file, where Handle is complete: unique_ptr cannot delete an incomplete type.
ZipReader::~ZipReader() = default;

bool ZipReader::Open(const std::string& host_path, std::string& error) {
  int code = 0;
  zip_t* archive = zip_open(host_path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    error = ZipErrorText(code);
    return false;
  }
  handle_->archive = archive;
  members_.clear();
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // The raw flag gives the name's stored bytes with no conversion of character set. An entry
    // that cannot be described is left out and the rest are still listed.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) continue;
    if ((st.valid & ZIP_STAT_NAME) == 0) continue;
    ZipMember member;
    // Keeps the archive's own index, since skipped entries shift positions: if entry 1 of 0 to 2
    // is skipped, members_[1] has index 2.
    member.index = static_cast<uint64_t>(i);
    member.name = st.name;
    member.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // 0 stands for an unknown time; ExtractMembers then sets none.
    member.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
    members_.push_back(std::move(member));
  }
  return true;
}

bool ReadMemberBytes(ZipReader& reader, const ZipMember& member, size_t limit, std::string& out) {
  zip_t* archive = reader.handle_->archive;
  if (archive == nullptr) return false;
  zip_file_t* in = zip_fopen_index(archive, member.index, 0);
  if (in == nullptr) return false;
  out.assign(std::min<uint64_t>(member.size, limit), '\0');
  size_t got = 0;
  bool good = true;
  while (got < out.size()) {
    const zip_int64_t n = zip_fread(in, out.data() + got, out.size() - got);
    if (n <= 0) {
      good = n == 0;
      break;
    }
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  zip_fclose(in);
  return good;
}

bool ExtractMembers(ZipReader& reader, const ExtractionPlan& plan, std::string& error,
                    std::vector<std::string>* aside) {
  zip_t* archive = reader.handle_->archive;
  if (archive == nullptr) {
    error = "no archive open";
    return false;
  }
  std::vector<std::unique_ptr<ReplacingFile>> written;
  for (const PlannedMember& planned : plan.members) {
    auto out = std::make_unique<ReplacingFile>(planned.target);
    if (!out->ok()) {
      error = "cannot write " + planned.target;
      return false;
    }
    zip_file_t* in = zip_fopen_index(archive, planned.member.index, 0);
    if (in == nullptr) {
      error = planned.member.name + ": " + zip_strerror(archive);
      return false;
    }
    std::string chunk(kReadChunk, '\0');
    bool good = true;
    for (;;) {
      zip_int64_t n = zip_fread(in, chunk.data(), chunk.size());
      if (n < 0) {
        error = planned.member.name + ": " + zip_file_strerror(in);
        good = false;
        break;
      }
      if (n == 0) break;
      if (!out->Write(std::string_view(chunk.data(), static_cast<size_t>(n)))) {
        error = "cannot write " + planned.target;
        good = false;
        break;
      }
    }
    zip_fclose(in);
    if (!good) return false;
    if (planned.member.mtime != 0) out->SetModificationTime({planned.member.mtime, 0});
    if (!out->Close()) {
      error = "cannot write " + planned.target;
      return false;
    }
    written.push_back(std::move(out));
  }
  if (aside != nullptr) {
    aside->clear();
    for (auto& out : written) aside->push_back(out->Keep());
    return true;
  }
  for (auto& out : written) {
    if (!out->Commit()) {
      error = "cannot write " + out->final_path();
      return false;
    }
  }
  return true;
}

namespace {

// The archive file that libzip writes, as a source of its own: every byte
// goes through the change layer (platform/env.h) into a file that takes the
// archive's name only once the archive is whole.
class ArchiveSink {
 public:
  ArchiveSink(const std::string& host_path, bool keep_aside) : file_(host_path), keep_aside_(keep_aside) {
    zip_error_init(&error_);
  }
  ~ArchiveSink() { zip_error_fini(&error_); }
  bool ok() const { return file_.ok(); }
  bool committed() const { return committed_; }
  const std::string& kept_path() const { return kept_path_; }

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<ArchiveSink*>(self)->Handle(data, length, command);
  }

 private:
  zip_int64_t Fail(int zip_code) {
    zip_error_set(&error_, zip_code, errno);
    return -1;
  }

  zip_int64_t Seek(void* data, zip_uint64_t length) {
    auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error_);
    if (args == nullptr) return -1;
    int64_t base = 0;
    if (args->whence == SEEK_CUR) base = position_;
    if (args->whence == SEEK_END) base = size_;
    const int64_t target = base + args->offset;
    if (target < 0) return Fail(ZIP_ER_INVAL);
    position_ = target;
    return 0;
  }

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
      case ZIP_SOURCE_STAT:
        // A new archive: there is nothing to read, as of a missing file.
        zip_error_set(&error_, ZIP_ER_READ, ENOENT);
        return -1;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_BEGIN_WRITE:
        position_ = size_ = 0;
        return 0;
      case ZIP_SOURCE_WRITE: {
        std::string_view bytes(static_cast<const char*>(data), static_cast<size_t>(length));
        if (!file_.WriteAt(bytes, position_)) return Fail(ZIP_ER_WRITE);
        position_ += static_cast<int64_t>(length);
        size_ = std::max(size_, position_);
        return static_cast<zip_int64_t>(length);
      }
      case ZIP_SOURCE_SEEK_WRITE:
        return Seek(data, length);
      case ZIP_SOURCE_TELL_WRITE:
        return position_;
      case ZIP_SOURCE_COMMIT_WRITE:
        if (keep_aside_) {
          kept_path_ = file_.Keep();
          if (kept_path_.empty()) return Fail(ZIP_ER_WRITE);
        } else if (!file_.Commit()) {
          return Fail(ZIP_ER_WRITE);
        }
        committed_ = true;
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
      case ZIP_SOURCE_FREE:
        return 0;
      default:
        return Fail(ZIP_ER_OPNOTSUPP);
    }
  }

  ReplacingFile file_;
  bool keep_aside_;
  std::string kept_path_;
  zip_error_t error_;
  int64_t position_ = 0;
  int64_t size_ = 0;
  bool committed_ = false;
};

}  // namespace

namespace {

// A member deflated before it is added (parallel_deflate.h): libzip copies
// its stream as it stands, as it copies a member of another archive, with
// the sizes and the CRC given here.
class PreDeflated {
 public:
  // The member of a file of kDeflateAlone bytes or more, deflated into a
  // scratch file beside `archive`; null for a smaller file (and for one that
  // cannot be deflated, with `error` set).
  static std::unique_ptr<PreDeflated> Make(const std::string& path, const std::string& archive,
                                           std::string& error) {
    error.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < kDeflateAlone) {
      if (fd >= 0) ::close(fd);
      return nullptr;
    }
    auto member = std::unique_ptr<PreDeflated>(new PreDeflated(path, archive, st.st_mtime, st.st_mode));
    const bool deflated = member->scratch_.ok() &&
                          DeflateInParallel(fd, static_cast<uint64_t>(st.st_size), kDeflateLevel,
                                            member->scratch_, member->info_) &&
                          member->scratch_.Close();
    ::close(fd);
    if (!deflated) {
      error = "cannot deflate " + path;
      return nullptr;
    }
    return member;
  }
  ~PreDeflated() {
    if (fd_ >= 0) ::close(fd_);
    zip_error_fini(&error_);
  }
  bool source_of(const std::string& path) const { return path == path_; }

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<PreDeflated*>(self)->Handle(data, length, command);
  }

 private:
  PreDeflated(std::string path, const std::string& archive, time_t mtime, mode_t mode)
      : path_(std::move(path)), scratch_(archive), mtime_(mtime), mode_(mode) {
    zip_error_init(&error_);
  }

  zip_int64_t Fail(int zip_code) {
    zip_error_set(&error_, zip_code, errno);
    return -1;
  }

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        // The file's mode, as libzip records it for a member read from a file.
        auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error_);
        if (attributes == nullptr) return -1;
        attributes->valid |= ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
        attributes->host_system = ZIP_OPSYS_UNIX;
        attributes->external_file_attributes = static_cast<zip_uint32_t>(mode_) << 16;
        return 0;
      }
      case ZIP_SOURCE_OPEN:
        fd_ = ::open(scratch_.temp_path().c_str(), O_RDONLY | O_CLOEXEC);
        return fd_ < 0 ? Fail(ZIP_ER_OPEN) : 0;
      case ZIP_SOURCE_READ: {
        ssize_t n;
        do {
          n = ::read(fd_, data, static_cast<size_t>(length));
        } while (n < 0 && errno == EINTR);
        return n < 0 ? Fail(ZIP_ER_READ) : n;
      }
      case ZIP_SOURCE_CLOSE:
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
        st->size = info_.size;
        st->comp_size = info_.compressed_size;
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = info_.crc;
        st->mtime = mtime_;
        st->encryption_method = ZIP_EM_NONE;
        return sizeof(*st);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        return 0;
      default:
        return Fail(ZIP_ER_OPNOTSUPP);
    }
  }

  std::string path_;
  ReplacingFile scratch_;  // never put in place: it goes with the member
  time_t mtime_;
  mode_t mode_;
  DeflatedFile info_;
  int fd_ = -1;
  zip_error_t error_;
};

}  // namespace

bool WriteZipArchive(const std::string& host_path, const std::vector<ZipInput>& inputs,
                     std::string& error, std::string* aside) {
  ArchiveSink sink(host_path, aside != nullptr);
  if (!sink.ok()) {
    error = "cannot write " + host_path;
    return false;
  }
  zip_error_t open_error;
  zip_error_init(&open_error);
  zip_source_t* target = zip_source_function_create(ArchiveSink::Callback, &sink, &open_error);
  zip_t* archive = target == nullptr ? nullptr : zip_open_from_source(target, ZIP_CREATE, &open_error);
  if (archive == nullptr) {
    error = zip_error_strerror(&open_error);
    zip_error_fini(&open_error);
    if (target != nullptr) zip_source_free(target);
    return false;
  }
  zip_error_fini(&open_error);
  // Large members are deflated beforehand on several cores; they must live
  // until the archive is written.
  std::vector<std::unique_ptr<PreDeflated>> deflated;
  for (const ZipInput& input : inputs) {
    zip_source_t* source = nullptr;
    if (input.host_path.empty()) {
      source = zip_source_buffer(archive, nullptr, 0, 0);
    } else if (auto member = PreDeflated::Make(input.host_path, host_path, error)) {
      source = zip_source_function(archive, PreDeflated::Callback, member.get());
      deflated.push_back(std::move(member));
    } else if (!error.empty()) {
      error = input.member_name + ": " + error;
      zip_discard(archive);
      return false;
    } else {
      source = zip_source_file(archive, input.host_path.c_str(), 0, -1);
    }
    if (source == nullptr) {
      error = input.member_name + ": " + zip_strerror(archive);
      zip_discard(archive);
      return false;
    }
    zip_int64_t index = zip_file_add(archive, input.member_name.c_str(), source,
                                     ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (index < 0) {
      error = input.member_name + ": " + zip_strerror(archive);
      zip_source_free(source);
      zip_discard(archive);
      return false;
    }
    // Deflate at zlib's usual level: the highest takes about four times as
    // long for a package a few percent smaller.
    const bool pre_deflated = !deflated.empty() && deflated.back()->source_of(input.host_path);
    if (!pre_deflated && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 kDeflateLevel) != 0) {
      error = input.member_name + ": " + zip_strerror(archive);
      zip_discard(archive);
      return false;
    }
    if (input.host_path.empty()) {
      zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), time(nullptr), 0);
    }
  }
  if (zip_close(archive) != 0) {
    error = zip_strerror(archive);
    zip_discard(archive);
    return false;
  }
  if (!sink.committed()) {
    error = "cannot write " + host_path;
    return false;
  }
  if (aside != nullptr) *aside = sink.kept_path();
  return true;
}

}  // namespace kavro
