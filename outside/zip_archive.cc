#include "outside/zip_archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>

#include "outside/host_files.h"

namespace kavro {

namespace {

constexpr size_t kReadChunk = 1 << 16;
constexpr zip_uint32_t kDeflateLevel = 6;

std::string ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

}  // namespace

struct ZipReader::Handle {
  zip_t* archive = nullptr;
  ~Handle() {
    if (archive != nullptr) zip_discard(archive);
  }
};

ZipReader::ZipReader() : handle_(std::make_unique<Handle>()) {}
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
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) continue;
    if ((st.valid & ZIP_STAT_NAME) == 0) continue;
    ZipMember member;
    member.index = static_cast<uint64_t>(i);
    member.name = st.name;
    member.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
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
  for (const ZipInput& input : inputs) {
    zip_source_t* source = input.host_path.empty()
                               ? zip_source_buffer(archive, nullptr, 0, 0)
                               : zip_source_file(archive, input.host_path.c_str(), 0, -1);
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
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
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
