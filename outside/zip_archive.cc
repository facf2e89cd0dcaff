/*
 * Reads, extracts and writes ZIP archives through libzip. Open lists an archive's members, the
 * caller picks from that list to build a plan, and ExtractMembers goes back to the same open
 * archive by the stored indexes. Extraction and writing both go through ReplacingFile, and its
 * Commit comes last, so a failure while reading or packing returns before any target is committed.
 */
#include "outside/zip_archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include "outside/host_files.h"

namespace kavro {

namespace {

constexpr size_t kReadChunk = 1 << 16;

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

bool ExtractMembers(ZipReader& reader, const ExtractionPlan& plan, std::string& error) {
  zip_t* archive = reader.handle_->archive;
  if (archive == nullptr) {
    error = "no archive open";
    return false;
  }
  // Holds the finished files until every member has been read; an early return below commits none
  // of them.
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
      // Reads on until 0, the end of the member: libzip compares the CRC there and reports a
      // mismatch as a negative count.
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
  for (auto& out : written) {
    if (!out->Commit()) {
      error = "cannot write " + out->final_path();
      return false;
    }
  }
  return true;
}

bool WriteZipArchive(const std::string& host_path, const std::vector<ZipInput>& inputs,
                     std::string& error) {
  // Reserve a temporary name beside the archive; libzip writes it on close.
  ReplacingFile reserved(host_path);
  if (!reserved.ok()) {
    error = "cannot write " + host_path;
    return false;
  }
  int code = 0;
  std::string temp = reserved.temp_path();
  // ZIP_TRUNCATE makes libzip ignore whatever is at the temporary name instead of reading it as an
  // archive.
  zip_t* archive = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) {
    error = ZipErrorText(code);
    return false;
  }
  for (const ZipInput& input : inputs) {
    // A length of -1 takes the file to its end. The file is read during zip_close, so it must stay
    // in place until then.
    zip_source_t* source = input.host_path.empty()
                               ? zip_source_buffer(archive, nullptr, 0, 0)
                               : zip_source_file(archive, input.host_path.c_str(), 0, -1);
    if (source == nullptr) {
      error = input.member_name + ": " + zip_strerror(archive);
      zip_discard(archive);
      return false;
    }
    // A repeated member name replaces the earlier entry instead of failing. On success the archive
    // owns the source; on failure it is still ours and must be freed.
    zip_int64_t index = zip_file_add(archive, input.member_name.c_str(), source,
                                     ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (index < 0) {
      error = input.member_name + ": " + zip_strerror(archive);
      zip_source_free(source);
      zip_discard(archive);
      return false;
    }
    if (input.host_path.empty()) {
      zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), time(nullptr), 0);
    }
  }
  // The inputs are read and compressed here, so a missing or unreadable one may show up only now.
  // After a failed close the archive is still allocated and has to be discarded.
  if (zip_close(archive) != 0) {
    error = zip_strerror(archive);
    zip_discard(archive);
    return false;
  }
  if (!reserved.Commit()) {
    error = "cannot write " + host_path;
    return false;
  }
  return true;
}

}  // namespace kavro
