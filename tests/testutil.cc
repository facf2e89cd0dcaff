#include "tests/testutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/library_state.h"
#include "platform/screen.h"

namespace kavro::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kavro-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) std::abort();
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) {
  saved_ = fs::current_path().string();
  if (const char* root = std::getenv("KAVRO_ROOT")) {
    had_root_ = true;
    saved_root_ = root;
  }
  setenv("KAVRO_ROOT", dir.c_str(), 1);
  fs::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ec;
  fs::current_path(saved_, ec);
  if (had_root_) {
    setenv("KAVRO_ROOT", saved_root_.c_str(), 1);
  } else {
    unsetenv("KAVRO_ROOT");
  }
}

namespace {
void ResetLibraryState() {
  CloseAllFiles();
  ForgetFileCaches();
  Runtime::Get().Reset();
  Screen::Get().SetOutput(ScreenOutput::kNone);
  Screen::Get().Reset();
  Library() = LibraryState{};
}
}  // namespace

GameDirTest::GameDirTest() : cwd_(dir_.path()) { ResetLibraryState(); }
GameDirTest::~GameDirTest() { ResetLibraryState(); }

void GameDirTest::Write(std::string_view name, std::string_view bytes) const {
  WriteFileBytes(Path(name), bytes);
}
std::string GameDirTest::Read(std::string_view name) const { return ReadFileBytes(Path(name)); }
bool GameDirTest::Exists(std::string_view name) const { return FileExists(Path(name)); }

// A test writes and reads files as another program would, so the file layer
// of the test's own process writes what it holds first and sees what the
// test wrote afresh, as it does around an outside command.
void WriteFileBytes(const std::string& path, std::string_view bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ForgetFileCaches();
}

std::string ReadFileBytes(const std::string& path) {
  FlushFiles();
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void MakeDirectory(const std::string& path) { fs::create_directories(path); }

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<char*> ArgvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

void ExecInChild(std::vector<std::string> argv, int out_fd, const std::string& cwd,
                 const std::map<std::string, std::string>& env) {
  const int devnull = open("/dev/null", O_RDONLY);
  dup2(devnull, 0);
  dup2(out_fd, 1);
  dup2(out_fd, 2);
  if (chdir(cwd.c_str()) != 0) _exit(127);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> pointers = ArgvOf(argv);
  execv(pointers[0], pointers.data());
  _exit(127);
}

std::string BinDir() {
  if (const char* dir = std::getenv("KAVRO_BIN_DIR")) return dir;
  return KAVRO_BIN_DIR;
}

RunResult RunBinary(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, const std::map<std::string, std::string>& env) {
  std::string path = program.find('/') == std::string::npos ? BinDir() + "/" + program : program;
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    ExecInChild(std::move(argv), pipefd[1], cwd, env);
  }
  close(pipefd[1]);
  RunResult result;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) result.output.append(buf, size_t(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<Fault>* RecordFailures() {
  static std::vector<Fault> faults;
  faults.clear();
  FailureRule rule;
  rule.matches = [](const Fault&) { return true; };
  rule.outcome = RuleOutcome::kSkip;
  rule.action = [](const Fault& f) { faults.push_back(f); };
  Runtime::Get().InstallRules({rule});
  return &faults;
}

namespace {
template <typename T>
std::string Bytes(T v) {
  std::string s(sizeof v, '\0');
  std::memcpy(s.data(), &v, sizeof v);
  return s;
}
}  // namespace

std::string I16Bytes(int v) { return Bytes(static_cast<int16_t>(v)); }
std::string I32Bytes(int32_t v) { return Bytes(v); }
std::string F32Bytes(float v) { return Bytes(v); }
std::string F64Bytes(double v) { return Bytes(v); }

}  // namespace kavro::testing
