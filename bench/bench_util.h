// What the timed benchmark programs share: building files byte by byte and
// starting a program quietly in a world directory, timed and measured.
#ifndef KAVRO_BENCH_BENCH_UTIL_H_
#define KAVRO_BENCH_BENCH_UTIL_H_

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kavro::bench {

inline void Put16(std::string& b, size_t at, int v) {
  const int16_t x = static_cast<int16_t>(v);
  std::memcpy(&b[at], &x, 2);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What one run of a program cost: its wall time and the largest resident
// set of it and every process it started and waited for (the kernel keeps
// that high-water mark across exec and passes it up as children are reaped).
struct RunCost {
  double ms = 0;
  double peak_mb = 0;
  int exit_code = -1;  // -1 when it did not end by itself
};

// Runs argv[0] in `dir` with stdin on /dev/null, stdout and stderr into
// `output` (appended) and the extra NAME=value settings of `env` (with
// `clean_env`, only those), and waits for it.
inline RunCost SpawnMeasured(const std::string& dir, const std::vector<std::string>& argv,
                             const std::vector<std::string>& env, bool clean_env = false,
                             const std::string& output = "/dev/null") {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (clean_env) clearenv();
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  RunCost cost;
  cost.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  cost.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  if (WIFEXITED(status)) cost.exit_code = WEXITSTATUS(status);
  return cost;
}

// A fresh directory under $TMPDIR (or /tmp) named from `prefix`; "" when
// none can be made.
inline std::string MakeTempDir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  return mkdtemp(pattern.data()) == nullptr ? "" : pattern;
}

inline void Spawn(const std::string& dir, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env) {
  SpawnMeasured(dir, argv, env);
}

}  // namespace kavro::bench

#endif  // KAVRO_BENCH_BENCH_UTIL_H_
