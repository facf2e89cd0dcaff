// PKZIP archives, read and written with libzip.
//
// Archives are written under a temporary name beside their final place and
// renamed into place once complete; members are deflated (zlib level 6).
// Extraction writes every chosen member under a temporary name first and
// renames them all into place only when each was read whole (CRC checked),
// so a damaged package replaces nothing.
#ifndef KAVRO_OUTSIDE_ZIP_ARCHIVE_H_
#define KAVRO_OUTSIDE_ZIP_ARCHIVE_H_

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace kavro {

struct ZipMember {
  uint64_t index = 0;
  std::string name;  // as stored, bytes unchanged
  uint64_t size = 0;
  time_t mtime = 0;
};

struct ExtractionPlan;

class ZipReader {
 public:
  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Opens an archive for reading; false (with a reason) when it is none.
  bool Open(const std::string& host_path, std::string& error);
  const std::vector<ZipMember>& members() const { return members_; }

 private:
  friend bool ExtractMembers(ZipReader& reader, const ExtractionPlan& plan,
                             std::string& error, std::vector<std::string>* aside);
  friend bool ReadMemberBytes(ZipReader& reader, const ZipMember& member, size_t limit,
                              std::string& out);
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::vector<ZipMember> members_;
};

// Reads up to `limit` bytes of a member into memory; false when it cannot
// be read. Its CRC is not checked: SORTPKG only looks at a package's ID to
// know whether it may delete it, and a damaged package that names a site
// is kept rather than deleted.
bool ReadMemberBytes(ZipReader& reader, const ZipMember& member, size_t limit, std::string& out);

// One member to write to a host file.
struct PlannedMember {
  ZipMember member;
  std::string target;  // host path
};
struct ExtractionPlan {
  std::vector<PlannedMember> members;
};

// Extracts every planned member (see above). False, with nothing replaced,
// when a member cannot be read whole or a target cannot be written. With
// `aside`, nothing is put in place either: each member is left whole under a
// temporary name beside its target, and `aside` gets those names in the
// plan's order, for the caller to put in place (a journaled change).
bool ExtractMembers(ZipReader& reader, const ExtractionPlan& plan, std::string& error,
                    std::vector<std::string>* aside = nullptr);

// One member of a new archive: the bytes of a host file, or an empty member
// when `host_path` is empty.
struct ZipInput {
  std::string member_name;
  std::string host_path;
};

// Writes a new archive of `inputs` to `host_path` (see above). With
// `aside`, the whole archive is left under a temporary name beside
// `host_path`, given in `aside`, for the caller to put in place.
bool WriteZipArchive(const std::string& host_path, const std::vector<ZipInput>& inputs,
                     std::string& error, std::string* aside = nullptr);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_ZIP_ARCHIVE_H_
