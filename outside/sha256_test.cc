#include "outside/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/testutil.h"

namespace kavro {
namespace {

TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: two padding blocks
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    Sha256 whole;
    whole.Add(c.input);
    EXPECT_EQ(whole.HexDigest(), c.digest) << c.input.size();
    Sha256 pieces;  // the same bytes in uneven runs
    for (size_t at = 0; at < c.input.size(); at += 37) pieces.Add(std::string_view(c.input).substr(at, 37));
    EXPECT_EQ(pieces.HexDigest(), c.digest) << c.input.size();
  }
}

TEST(Sha256Test, FilesAreHashedByTheirBytes) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir / "a", "abc");
  EXPECT_EQ(FileSha256(dir / "a"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_FALSE(FileSha256(dir / "missing").has_value());
}

}  // namespace
}  // namespace kavro
