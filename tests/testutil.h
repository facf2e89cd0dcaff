// Helpers for tests: each test works in a fresh temporary directory and
// never touches anything outside it.
#ifndef KAVRO_TESTS_TESTUTIL_H_
#define KAVRO_TESTS_TESTUTIL_H_

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib/gamedata/failure.h"

namespace kavro::testing {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Makes `dir` the current directory for the scope; points KAVRO_ROOT at it
// too, so "\KAVRO.TMP" stays inside.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& dir);
  ~ScopedCurrentDir();

 private:
  std::string saved_;
  std::string saved_root_;
  bool had_root_ = false;
};

// Fixture: a fresh temporary directory that is the current directory and
// the drive root; the runtime (channels, rules, step) starts fresh.
class GameDirTest : public ::testing::Test {
 protected:
  GameDirTest();
  ~GameDirTest() override;
  std::string Path(std::string_view name) const { return dir_ / name; }
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;  // "" when missing
  bool Exists(std::string_view name) const;

  TempDir dir_;
  ScopedCurrentDir cwd_;
};

void WriteFileBytes(const std::string& path, std::string_view bytes);
std::string ReadFileBytes(const std::string& path);  // "" when missing
bool FileExists(const std::string& path);
void MakeDirectory(const std::string& path);
std::vector<std::string> ListDirectory(const std::string& path);  // sorted names

// The argument vector execv takes: pointers into `args`, then a null.
std::vector<char*> ArgvOf(std::vector<std::string>& args);

// In a child just forked: stdin from /dev/null, stdout and stderr into
// `out_fd`, `cwd` as the current directory and `env` added to the
// environment; then runs `argv` (argv[0] a host path), or ends with 127.
[[noreturn]] void ExecInChild(std::vector<std::string> argv, int out_fd, const std::string& cwd,
                              const std::map<std::string, std::string>& env);

// The directory that holds the built programs (build/bin).
std::string BinDir();

struct RunResult {
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};
// Runs a program from build/bin (or a host path) with `args`, in `cwd`, with
// stdin from /dev/null and extra environment settings; waits for it.
RunResult RunBinary(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd,
                    const std::map<std::string, std::string>& env = {});

// Installs rules that record every failure and skip the failing statement,
// so a test can see which codes arose under which steps.
std::vector<Fault>* RecordFailures();

// Little-endian byte helpers for building fixtures.
std::string I16Bytes(int v);
std::string I32Bytes(int32_t v);
std::string F32Bytes(float v);
std::string F64Bytes(double v);

}  // namespace kavro::testing

#endif  // KAVRO_TESTS_TESTUTIL_H_
