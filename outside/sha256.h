// SHA-256 of a file's bytes, to know a package seen before by its contents.
#ifndef KAVRO_OUTSIDE_SHA256_H_
#define KAVRO_OUTSIDE_SHA256_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavro {

class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  std::string HexDigest();  // ends the hashing: 64 lower-case hex digits

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> pending_{};
  size_t pending_length_ = 0;
  uint64_t total_length_ = 0;
};

// The hex digest of a host file's bytes, nullopt when it cannot be read.
std::optional<std::string> FileSha256(const std::string& host_path);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_SHA256_H_
