// Small fixtures for HUBUP1's tests: records built from named bytes, game
// files and change files written by entity or record number.
#ifndef KAVRO_HUB_APPLY_HUB_WORLD_TESTUTIL_H_
#define KAVRO_HUB_APPLY_HUB_WORLD_TESTUTIL_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/gamedata/records.h"
#include "tests/testutil.h"

namespace kavro::testing {

// A record of `length` zero bytes with fields set by offset.
class Bytes {
 public:
  explicit Bytes(size_t length) : b_(length, '\0') {}
  Bytes& U8(size_t at, int v) { b_[at] = static_cast<char>(v); return *this; }
  Bytes& I16(size_t at, int v) { return Put(at, static_cast<int16_t>(v)); }
  Bytes& I32(size_t at, int32_t v) { return Put(at, v); }
  Bytes& F64(size_t at, double v) { return Put(at, v); }
  Bytes& Text(size_t at, const std::string& t) { b_.replace(at, t.size(), t); return *this; }
  // Length byte, then the text.
  Bytes& Pascal(size_t at, const std::string& t) {
    U8(at, static_cast<int>(t.size()));
    return Text(at + 1, t);
  }
  const std::string& str() const { return b_; }
  operator const std::string&() const { return b_; }

 private:
  template <typename T>
  Bytes& Put(size_t at, T v) {
    std::memcpy(&b_[at], &v, sizeof v);
    return *this;
  }
  std::string b_;
};

// Reads fields out of a record's bytes.
inline int16_t GetI16(const std::string& r, size_t at) {
  int16_t v; std::memcpy(&v, r.data() + at, 2); return v;
}
inline int32_t GetI32(const std::string& r, size_t at) {
  int32_t v; std::memcpy(&v, r.data() + at, 4); return v;
}
inline double GetF64(const std::string& r, size_t at) {
  double v; std::memcpy(&v, r.data() + at, 8); return v;
}
inline int GetU8(const std::string& r, size_t at) { return static_cast<uint8_t>(r[at]); }

// Entity n of a game file is record n + 1.
inline void PutEntity(const std::string& path, size_t length, int n, const std::string& bytes) {
  std::string file = ReadFileBytes(path);
  const size_t at = static_cast<size_t>(n) * length;
  if (file.size() < at + length) file.resize(at + length, '\0');
  file.replace(at, length, bytes);
  WriteFileBytes(path, file);
}
inline std::string GetEntity(const std::string& path, size_t length, int n) {
  std::string file = ReadFileBytes(path);
  const size_t at = static_cast<size_t>(n) * length;
  std::string r = at < file.size() ? file.substr(at, length) : "";
  r.resize(length, '\0');
  return r;
}

// A change file: the records packed one after the other.
inline void WriteChangeFile(const std::string& path, const std::vector<std::string>& records) {
  std::string file;
  for (const std::string& r : records) file += r;
  WriteFileBytes(path, file);
}

struct WorldCounts {
  int sectors = 0, users = 0, ships = 0, ports = 0, planets = 0;
};
// ZMCFIG.DAT record 1 with the counts.
inline void WriteGameConfig(const std::string& dir, WorldCounts c, std::string extra = "") {
  Bytes config(kGameConfigRecordLength);
  config.I16(GameConfigRecord::kSectorCount, c.sectors)
      .I16(GameConfigRecord::kUserCount, c.users)
      .I16(GameConfigRecord::kShipCount, c.ships)
      .I16(GameConfigRecord::kPortCount, c.ports)
      .I16(GameConfigRecord::kPlanetCount, c.planets);
  std::string bytes = config;
  if (!extra.empty()) bytes.replace(0, extra.size(), extra);
  WriteFileBytes(dir + "/ZMCFIG.DAT", bytes);
}

// The seven game files present (empty where not written yet).
inline void TouchGameFiles(const std::string& dir) {
  for (const char* name : {"ZMCORP.DAT", "ZMPLAN.DAT", "ZMPORT.DAT", "ZMSECT.DAT",
                           "ZMSHIP.DAT", "ZMUSER.DAT"}) {
    if (!FileExists(dir + "/" + name)) WriteFileBytes(dir + "/" + name, "");
  }
}

// A free-slot list as the scan writes it.
inline std::string SlotList(const std::vector<int>& numbers) {
  std::string s;
  for (int n : numbers) s += " " + std::to_string(n) + " \r\n";
  return s + "-1\r\n";
}

}  // namespace kavro::testing

#endif  // KAVRO_HUB_APPLY_HUB_WORLD_TESTUTIL_H_
