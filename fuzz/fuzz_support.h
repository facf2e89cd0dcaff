// What the fuzz targets share: a check that ends the run when an invariant
// breaks (libFuzzer keeps the input that did it), and a scratch directory of
// the target's own for those that need files.
#ifndef KAVRO_FUZZ_FUZZ_SUPPORT_H_
#define KAVRO_FUZZ_FUZZ_SUPPORT_H_

#include <map>
#include <string>
#include <string_view>

namespace kavro::fuzz {

// Prints where and what (and about what, when given), then aborts.
[[noreturn]] void Broken(const char* file, int line, const char* what, std::string_view about = {});

#define KAVRO_FUZZ_CHECK(condition)                                          \
  do {                                                                       \
    if (!(condition)) ::kavro::fuzz::Broken(__FILE__, __LINE__, #condition); \
  } while (0)

// The same, naming what the check was about (a path, a name).
#define KAVRO_FUZZ_CHECK_ABOUT(condition, about)                                    \
  do {                                                                              \
    if (!(condition)) ::kavro::fuzz::Broken(__FILE__, __LINE__, #condition, about); \
  } while (0)

// A fresh directory under $TMPDIR (or /tmp), made at the first call and
// removed with everything in it when the process exits normally.
const std::string& ScratchDir();

// Makes `host_dir` the current directory for its scope. libFuzzer names its
// corpus and crash files relative to the directory it started in.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& host_dir);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  int saved_fd_;
};

// Removes everything inside `host_dir`; links are removed, never followed.
void EmptyDirectory(const std::string& host_dir);

void WriteHostBytes(const std::string& host_path, std::string_view bytes);
void MakeHostDirectory(const std::string& host_path);
void MakeHostLink(const std::string& target, const std::string& link_path);

// What stands below `host_dir`, by relative path: "dir", "file:" and the
// bytes, "link:" and the link's text, or "other". Links are not followed.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot Snapshot(const std::string& host_dir);

// Standard output goes nowhere: the commands print a line per member, which
// would only slow the run down.
void SilenceStandardOutput();

// Failure rules that skip every failing statement, so a file operation that
// fails returns false instead of ending the run. The result holds the code
// of the last failure (0 before the first); a caller sets it back to 0 to
// see what one call raises.
int& SkipEveryFailure();

}  // namespace kavro::fuzz

#endif  // KAVRO_FUZZ_FUZZ_SUPPORT_H_
