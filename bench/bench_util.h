// What the timed benchmark programs share: building files byte by byte and
// starting a program quietly in a world directory.
#ifndef KAVRO_BENCH_BENCH_UTIL_H_
#define KAVRO_BENCH_BENCH_UTIL_H_

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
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

// Runs argv[0] in `dir` with stdin, stdout and stderr on /dev/null and the
// extra NAME=value settings of `env`, and waits for it.
inline void Spawn(const std::string& dir, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace kavro::bench

#endif  // KAVRO_BENCH_BENCH_UTIL_H_
