// Record access as the library does it: channel 1 closed, the file opened
// for record access again, one record read or written, for every record.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"

namespace kavro {
namespace {

constexpr int kChannel = 1;
constexpr int kRecordLength = 1426;  // a user record
constexpr int kRecords = 10000;

// A scratch game directory with one record file, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/kavro-bench-XXXXXX";
    path_ = mkdtemp(name);
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    std::ofstream out("ZMUSER.DAT", std::ios::binary);
    std::string record(kRecordLength, 'u');
    for (int i = 0; i < kRecords; ++i) out.write(record.data(), kRecordLength);
  }
  ~ScratchDir() {
    CloseAllFiles();
    ForgetFileCaches();
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(path_);
  }

 private:
  std::string path_;
  std::filesystem::path saved_;
};

void BM_ReopenAndReadRecord(benchmark::State& state) {
  ScratchDir dir;
  std::string buffer(kRecordLength, '\0');
  int64_t record = 1;
  for (auto _ : state) {
    CloseFile(kChannel);
    OpenFile("zmuser.dat", kChannel, FileMode::kRandom, kRecordLength);  // case differs from disk
    GetRecord(kChannel, record, buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    record = record % kRecords + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReopenAndReadRecord);

void BM_ReopenAndWriteRecord(benchmark::State& state) {
  ScratchDir dir;
  std::string buffer(kRecordLength, 'w');
  int64_t record = 1;
  for (auto _ : state) {
    CloseFile(kChannel);
    OpenFile("zmuser.dat", kChannel, FileMode::kRandom, kRecordLength);
    PutRecord(kChannel, record, buffer.data(), buffer.size());
    record = record % kRecords + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReopenAndWriteRecord);

// Through the library's own record procedure, live and baseline in turn, as
// the change scan compares them.
void BM_ReadUserRecordLiveAndBaseline(benchmark::State& state) {
  ScratchDir dir;
  std::filesystem::copy_file("ZMUSER.DAT", "ZMUSER.RLL");
  float n = 1;
  for (auto _ : state) {
    ReadUserRecord(n, "DAT");
    ReadUserRecord(n, "RLL");
    benchmark::DoNotOptimize(Game().user.data());
    n = n >= kRecords - 1 ? 1 : n + 1;
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ReadUserRecordLiveAndBaseline);

// The floor: one pread of the same record size on an open descriptor.
void BM_PlainPread(benchmark::State& state) {
  ScratchDir dir;
  std::string buffer(kRecordLength, '\0');
  FILE* file = std::fopen("ZMUSER.DAT", "rb");
  const int fd = fileno(file);
  int64_t record = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pread(fd, buffer.data(), kRecordLength, record * kRecordLength));
    record = (record + 1) % kRecords;
  }
  std::fclose(file);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainPread);

}  // namespace
}  // namespace kavro
