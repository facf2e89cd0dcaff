// Small host-side file helpers shared by the outside commands: console
// lines, whole-file reads, case-blind lookups inside one host directory and
// files that appear under their real name only once they are complete.
#ifndef KAVRO_OUTSIDE_HOST_FILES_H_
#define KAVRO_OUTSIDE_HOST_FILES_H_

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// ASCII case folding, as DOS compared names.
char UpperAscii(char c);
std::string UpperAscii(std::string_view text);
bool EqualsCaseBlind(std::string_view a, std::string_view b);

// Prints one line to standard output with the DOS line end (CR LF).
void PrintConsoleLine(std::string_view text);

// Reads a whole host file; false when it cannot be read.
bool ReadHostFile(const std::string& host_path, std::string& out);

// The host directory part of a host path ("." when it has none).
std::string HostDirectoryOf(const std::string& host_path);
// The last component of a host path.
std::string HostBaseName(const std::string& host_path);

// The name of the entry in host directory `host_dir` that equals `name`
// case-blind (an exact match preferred), or "" when there is none.
std::string FindEntryCaseBlind(const std::string& host_dir, std::string_view name);

// Names of the regular files directly inside `host_dir`, sorted.
std::vector<std::string> ListRegularFiles(const std::string& host_dir);

// True when both host paths name the same existing file.
bool SameHostFile(const std::string& a, const std::string& b);

// Modification time of a host file, when it exists.
std::optional<timespec> ModificationTime(const std::string& host_path);

// Creates (or empties) a host file through a ReplacingFile.
bool WriteEmptyHostFile(const std::string& host_path);

class ReplacingFile;
// Streams the bytes of a host file (`length` bytes from `offset`, or all of
// it) after what `out` holds so far; false when it cannot be read or written.
bool AppendFileTo(ReplacingFile& out, const std::string& host_path, int64_t offset = 0,
                  int64_t length = -1);

// A byte copy of a host file that replaces `to` whole or not at all, keeping
// the source's modification time.
bool CopyHostFile(const std::string& from, const std::string& to);

// Names starting with this are our own half-written files.
constexpr std::string_view kTemporaryPrefix = ".kavro-";

// A file written under a temporary name beside its final place and renamed
// over it on Commit(), so a half-written file never stands under the real
// name. The new file keeps the permissions of the one it replaces, and a
// link in its place stays a link to the replaced file. Destroying it
// uncommitted removes the temporary file.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string final_host_path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool ok() const { return ok_; }
  const std::string& final_path() const { return final_path_; }
  const std::string& temp_path() const { return temp_path_; }
  bool Write(std::string_view bytes);              // after what was written so far
  bool WriteAt(std::string_view bytes, int64_t offset);
  // Streams what `in` holds from its position on, after what was written so
  // far: all of it, `length` bytes (fewer there fails), or with `stop` up to
  // (not including) the first such byte. Memory stays the same whatever the
  // size. False when `in` cannot be read (ok() stays true) or the file
  // cannot be written (ok() turns false).
  bool CopyFrom(int in, std::optional<char> stop = std::nullopt, int64_t length = -1);
  void SetModificationTime(timespec when) { mtime_ = when; }
  // Forced to the disk when it is closed (a journal, a checkpoint).
  void SetDurable() { durable_ = true; }
  bool Close();   // finishes writing; the file stays under its temporary name
  bool Commit();  // closes when still open, then renames into place
  // Closes and leaves the file under its temporary name for the caller to
  // put in place (a journaled change); "" when it could not be written.
  std::string Keep();

 private:
  std::string final_path_;
  std::string temp_path_;
  int fd_ = -1;
  bool ok_ = false;
  bool committed_ = false;
  bool durable_ = false;
  std::optional<timespec> mtime_;
};

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_HOST_FILES_H_
