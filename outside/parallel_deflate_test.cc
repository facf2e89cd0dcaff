// Deflating on several cores gives one stream that zlib and Info-ZIP read
// back byte for byte, and archives whose large members are deflated so.
#include "outside/parallel_deflate.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "outside/zip_archive.h"
#include "tests/testutil.h"

namespace kavro::testing {
namespace {

constexpr size_t kBlock = size_t{128} << 10;  // the deflater's block

// Letters as the message file holds them: runs that repeat across blocks,
// so matches reach back over a block's start.
std::string Letters(size_t length) {
  std::string bytes;
  for (size_t i = 0; bytes.size() < length; ++i) {
    std::string letter = "letter " + std::to_string(i % 977) + " to user " + std::to_string(i % 89);
    letter.resize(186, i % 3 == 0 ? '\0' : ' ');
    bytes += letter;
  }
  bytes.resize(length);
  return bytes;
}

std::string Inflate(const std::string& stream, size_t expected) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out(expected + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u);  // nothing after the final block
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

using ParallelDeflateTest = GameDirTest;

TEST_F(ParallelDeflateTest, TheStreamInflatesToTheFileWithItsCrc) {
  for (size_t length : {size_t{0}, size_t{1}, kBlock - 1, kBlock, kBlock + 1, 20 * kBlock + 17}) {
    SCOPED_TRACE(length);
    const std::string bytes = Letters(length);
    Write("IN", bytes);
    const int in = ::open(Path("IN").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    DeflatedFile result;
    {
      ReplacingFile out(Path("OUT"));
      ASSERT_TRUE(DeflateInParallel(in, length, 6, out, result));
      ASSERT_TRUE(out.Commit());
    }
    ::close(in);
    const std::string stream = Read("OUT");
    EXPECT_EQ(result.size, length);
    EXPECT_EQ(result.compressed_size, stream.size());
    EXPECT_EQ(result.crc, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(length)));
    EXPECT_EQ(Inflate(stream, length), bytes);
  }
}

TEST_F(ParallelDeflateTest, ArchivesWithLargeMembersReadWithUnzipAndZipinfo) {
  Write("ZMSMF.OUT", Letters(3 << 20));
  Write("ID", "N01\r\n");
  std::string error;
  ASSERT_TRUE(WriteZipArchive(Path("PKG.ZIP"), {{"ZMSMF.OUT", Path("ZMSMF.OUT")}, {"ID", Path("ID")}}, error))
      << error;
  EXPECT_EQ(RunBinary("/usr/bin/unzip", {"-tq", Path("PKG.ZIP")}, dir_.path()).exit_code, 0);
  const RunResult listing = RunBinary("/usr/bin/zipinfo", {Path("PKG.ZIP")}, dir_.path());
  EXPECT_EQ(listing.exit_code, 0);
  EXPECT_NE(listing.output.find("defN"), std::string::npos) << listing.output;
  MakeDirectory(Path("X"));
  ASSERT_EQ(RunBinary("/usr/bin/unzip", {"-q", Path("PKG.ZIP"), "-d", Path("X")}, dir_.path()).exit_code, 0);
  EXPECT_EQ(Read("X/ZMSMF.OUT"), Read("ZMSMF.OUT"));
  // No scratch file is left beside the archive.
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"ID", "PKG.ZIP", "X", "ZMSMF.OUT"}));
}

}  // namespace
}  // namespace kavro::testing
