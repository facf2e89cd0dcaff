// A small game world built byte by byte for NODEUP1's tests: the counts of
// ZMCFIG.DAT and single records of the live and baseline files.
#ifndef KAVRO_NODE_COLLECT_NODE_WORLD_TESTUTIL_H_
#define KAVRO_NODE_COLLECT_NODE_WORLD_TESTUTIL_H_

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lib/gamedata/records.h"
#include "node/collect/change_kinds.h"
#include "tests/testutil.h"

namespace kavro::testing {

struct WorldCounts {
  int sectors = 0;
  int users = 0;
  int ships = 0;
  int ports = 0;
  int planets = 0;
};

// The live or baseline file of a kind, spelled as a sysop's disk might.
inline std::string WorldFile(nodeup1::ChangeKind kind, bool live) {
  static constexpr std::string_view kStems[] = {"ZMUSER", "ZMSHIP", "ZMSECT",
                                                "ZMPORT", "ZMPLAN", "ZMCORP"};
  return std::string(kStems[static_cast<int>(kind)]) + (live ? ".DAT" : ".RLL");
}

// The path of `name` in `dir`, matched case-blind as the programs match it;
// dir/name when no file of that name exists in any spelling.
inline std::string PathAnyCase(const std::string& dir, std::string_view name) {
  auto upper = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  for (const std::string& entry : ListDirectory(dir)) {
    if (upper(entry) == upper(std::string(name))) return dir + "/" + entry;
  }
  return dir + "/" + std::string(name);
}

inline void WriteConfig(const std::string& dir, const WorldCounts& c) {
  GameConfigRecord config;
  config.SetI16(GameConfigRecord::kSectorCount, static_cast<int16_t>(c.sectors));
  config.SetI16(GameConfigRecord::kUserCount, static_cast<int16_t>(c.users));
  config.SetI16(GameConfigRecord::kShipCount, static_cast<int16_t>(c.ships));
  config.SetI16(GameConfigRecord::kPortCount, static_cast<int16_t>(c.ports));
  config.SetI16(GameConfigRecord::kPlanetCount, static_cast<int16_t>(c.planets));
  WriteFileBytes(dir + "/ZMCFIG.DAT",
                 std::string(reinterpret_cast<const char*>(config.bytes.data()), config.kLength));
}

// Puts `record` (the kind's record length) as entity n: record n + 1.
inline void PutEntity(const std::string& dir, nodeup1::ChangeKind kind, bool live, int n,
                      const std::string& record) {
  const std::string path = PathAnyCase(dir, WorldFile(kind, live));
  std::string bytes = ReadFileBytes(path);
  const size_t length = nodeup1::KindInfo(kind).game_record_length;
  const size_t at = static_cast<size_t>(n) * length;
  if (bytes.size() < at + length) bytes.resize(at + length, '\0');
  std::copy(record.begin(), record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  WriteFileBytes(path, bytes);
}

// Empty files for every kind, so the presence check passes.
inline void WriteEmptyGameFiles(const std::string& dir) {
  for (const nodeup1::ChangeKindInfo& info : nodeup1::kChangeKinds) {
    for (bool live : {true, false}) {
      const std::string path = PathAnyCase(dir, WorldFile(info.kind, live));
      if (!FileExists(path)) WriteFileBytes(path, "");
    }
  }
}

// A record of a kind's length, all zero, with bytes set by offset.
class RecordBuilder {
 public:
  explicit RecordBuilder(nodeup1::ChangeKind kind) : bytes_(nodeup1::KindInfo(kind).game_record_length, '\0') {}
  RecordBuilder& Byte(size_t at, int v) { bytes_[at] = static_cast<char>(v); return *this; }
  RecordBuilder& I16(size_t at, int v) { return Put(at, I16Bytes(v)); }
  RecordBuilder& I32(size_t at, int32_t v) { return Put(at, I32Bytes(v)); }
  RecordBuilder& F64(size_t at, double v) { return Put(at, F64Bytes(v)); }
  RecordBuilder& Put(size_t at, std::string_view b) {
    std::copy(b.begin(), b.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
    return *this;
  }
  // A length-prefixed text.
  RecordBuilder& Pascal(size_t at, std::string_view text) {
    bytes_[at] = static_cast<char>(text.size());
    return Put(at + 1, text);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Field readers for change records read back from a .WHT file.
inline int16_t ReadI16(const std::string& b, size_t at) {
  int16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}
inline int32_t ReadI32(const std::string& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline double ReadF64(const std::string& b, size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

}  // namespace kavro::testing

#endif  // KAVRO_NODE_COLLECT_NODE_WORLD_TESTUTIL_H_
