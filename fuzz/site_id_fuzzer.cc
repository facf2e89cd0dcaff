// The site-identifier rule over any text: what it takes is a short plain
// extension that, put into a file name or a command line, stays exactly that.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "outside/command_line.h"
#include "outside/package_files.h"
#include "platform/dos_path.h"
#include "platform/site_id.h"

namespace kavro::fuzz {
namespace {

// Characters that would make the name more than a name: separators, the
// drive colon, the extension dot, wildcards, redirections, pipes, switches
// and the interpreter's word ends.
constexpr std::string_view kNeverInASite = "\\/:.*?\"<>|+,;=[]% \t";
constexpr unsigned char kFirstVisible = 0x21;
constexpr unsigned char kLastVisible = 0x7e;

void CheckFileName(const std::string& name) {
  KAVRO_FUZZ_CHECK(IsPlainComponent(name));
  KAVRO_FUZZ_CHECK(!HasWildcards(name));
  const DosNameParts parts = SplitDosName(name);
  KAVRO_FUZZ_CHECK(parts.directory.empty() && parts.name == name);
}

// The packer's command line with the site as its last word.
void CheckCommandLine(const std::string& site) {
  const std::string line = "COMPRESS ZIP C:\\XFER\\ " + site;
  const auto segments = SplitPipeline(line);
  KAVRO_FUZZ_CHECK(segments.size() == 1);
  std::string command = segments.front();
  Redirections redirections;
  KAVRO_FUZZ_CHECK(ExtractRedirections(command, redirections));
  KAVRO_FUZZ_CHECK(command == line && !redirections.output && !redirections.input);
  const CommandWord word = SplitCommandWord(command);
  KAVRO_FUZZ_CHECK(word.word == "COMPRESS");
  const auto args = SplitArguments(word.rest);
  KAVRO_FUZZ_CHECK(args.size() == 3 && args.back() == site);
}

}  // namespace
}  // namespace kavro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavro;
  using namespace kavro::fuzz;
  const std::string site(reinterpret_cast<const char*>(data), size);
  if (!IsPlainSiteId(site)) return 0;
  KAVRO_FUZZ_CHECK(!site.empty() && site.size() <= kMaxSiteIdLength);
  for (char c : site) {
    const auto u = static_cast<unsigned char>(c);
    KAVRO_FUZZ_CHECK(u >= kFirstVisible && u <= kLastVisible);
    KAVRO_FUZZ_CHECK(kNeverInASite.find(c) == std::string_view::npos);
  }
  CheckFileName(std::string(kReplyNamePrefix) + site);
  CheckFileName("KAVRDATA." + site);
  CheckCommandLine(site);
  return 0;
}
