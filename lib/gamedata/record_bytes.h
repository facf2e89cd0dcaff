// A fixed-length little-endian record held as its bytes, read and written
// whole. Fields are reached by named offsets (records.h); bytes nobody
// interprets pass through untouched.
#ifndef KAVRO_GAMEDATA_RECORD_BYTES_H_
#define KAVRO_GAMEDATA_RECORD_BYTES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kavro {

template <size_t N>
struct RecordBytes {
  static constexpr size_t kLength = N;
  std::array<uint8_t, N> bytes{};

  uint8_t U8(size_t at) const { return bytes[at]; }
  void SetU8(size_t at, uint8_t v) { bytes[at] = v; }
  int16_t I16(size_t at) const { return Load<int16_t>(at); }
  void SetI16(size_t at, int16_t v) { Store(at, v); }
  int32_t I32(size_t at) const { return Load<int32_t>(at); }
  void SetI32(size_t at, int32_t v) { Store(at, v); }
  float F32(size_t at) const { return Load<float>(at); }
  void SetF32(size_t at, float v) { Store(at, v); }
  double F64(size_t at) const { return Load<double>(at); }
  void SetF64(size_t at, double v) { Store(at, v); }

  // A plain text field of `width` bytes.
  std::string Text(size_t at, size_t width) const {
    return std::string(reinterpret_cast<const char*>(&bytes[at]), width);
  }
  void SetText(size_t at, size_t width, std::string_view text) {
    for (size_t i = 0; i < width; ++i) bytes[at + i] = i < text.size() ? uint8_t(text[i]) : 0;
  }
  // A length-prefixed text field: length byte, then the text.
  std::string PascalText(size_t at, size_t width) const {
    size_t len = bytes[at];
    if (len > width - 1) len = width - 1;
    return std::string(reinterpret_cast<const char*>(&bytes[at + 1]), len);
  }

  void* data() { return bytes.data(); }
  const void* data() const { return bytes.data(); }
  void Clear() { bytes.fill(0); }
  bool operator==(const RecordBytes&) const = default;

 private:
  template <typename T>
  T Load(size_t at) const {
    T v;
    std::memcpy(&v, &bytes[at], sizeof v);  // x86-64 is little-endian like the files
    return v;
  }
  template <typename T>
  void Store(size_t at, T v) {
    std::memcpy(&bytes[at], &v, sizeof v);
  }
};

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_RECORD_BYTES_H_
