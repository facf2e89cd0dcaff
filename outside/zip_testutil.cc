#include "outside/zip_testutil.h"

#include <zip.h>

#include <cstdlib>

namespace kavro::testing {

void MakeZip(const std::string& host_path, const MemberList& members) {
  int code = 0;
  zip_t* archive = zip_open(host_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) std::abort();
  // The buffers must live until zip_close.
  std::vector<std::string> kept;
  kept.reserve(members.size());
  for (const auto& [name, bytes] : members) {
    kept.push_back(bytes);
    zip_source_t* source = zip_source_buffer(archive, kept.back().data(), kept.back().size(), 0);
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW) < 0) std::abort();
  }
  if (zip_close(archive) != 0) std::abort();
}

std::map<std::string, std::string> ReadZip(const std::string& host_path) {
  std::map<std::string, std::string> members;
  int code = 0;
  zip_t* archive = zip_open(host_path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) return members;
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_int64_t n = bytes.empty() ? 0 : zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    members[st.name] = bytes;
  }
  zip_discard(archive);
  return members;
}

}  // namespace kavro::testing
