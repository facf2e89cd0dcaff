// The text readers over a file of any bytes. The first byte picks the mix of
// item, number and line reads; every read is checked against what the file
// holds, and the reads must come to the end of it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"

namespace kavro::fuzz {
namespace {

constexpr std::string_view kInputName = "INPUT.TXT";
constexpr char kQuote = '"';
constexpr char kZeroByte = '\0';

enum class Read { kItem, kLine, kSingle, kDouble };
constexpr int kReadKinds = 4;
constexpr int kBitsPerRead = 2;
constexpr int kReadsPerByte = 8 / kBitsPerRead;

Read ReadFor(uint8_t mix, int n) {
  return static_cast<Read>((mix >> (kBitsPerRead * (n % kReadsPerByte))) & (kReadKinds - 1));
}

// What the readers may see: the file up to its first Ctrl-Z, without its
// zero bytes (which every reader drops).
std::string Readable(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  std::string seen;
  for (char c : bytes) {
    if (c != kZeroByte) seen.push_back(c);
  }
  return seen;
}

// True when `item` stands in the readable text between double quotes (or
// after an opening one, up to the end).
bool CameFromQuotes(const std::string& readable, const std::string& item) {
  const std::string opened = kQuote + item;
  for (size_t at = readable.find(opened); at != std::string::npos;
       at = readable.find(opened, at + 1)) {
    const size_t after = at + opened.size();
    if (after == readable.size() || readable[after] == kQuote) return true;
  }
  return false;
}

// An unquoted item ends at a comma or CR and loses its blanks at both ends
// (tabs only at the start); a number item ends at a blank too. Anything else
// must have been quoted.
void CheckItem(const std::string& readable, const std::string& item, bool numeric) {
  KAVRO_FUZZ_CHECK(item.find(kZeroByte) == std::string::npos);
  KAVRO_FUZZ_CHECK(readable.find(item) != std::string::npos);
  const bool plain_shape =
      item.find(kCr) == std::string::npos && item.find(',') == std::string::npos &&
      (item.empty() || (item.front() != ' ' && item.front() != '\t' && item.back() != ' '));
  if (numeric) {
    KAVRO_FUZZ_CHECK(plain_shape && item.find(' ') == std::string::npos);
  } else if (!plain_shape) {
    KAVRO_FUZZ_CHECK(CameFromQuotes(readable, item));
  }
}

// A line runs to the first CR that does not follow an LF.
void CheckLine(const std::string& readable, const std::string& line) {
  KAVRO_FUZZ_CHECK(line.find(kZeroByte) == std::string::npos);
  KAVRO_FUZZ_CHECK(readable.find(line) != std::string::npos);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == kCr) KAVRO_FUZZ_CHECK(i > 0 && line[i - 1] == kLf);
  }
}

bool OnlyBlanksAndLineEnds(const std::string& text) {
  return text.find_first_not_of(std::string{' ', kCr, kLf}) == std::string::npos;
}

}  // namespace
}  // namespace kavro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavro;
  using namespace kavro::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ScopedCurrentDir in_scratch(ScratchDir());
  WriteHostBytes(std::string(kInputName), bytes);
  ForgetFileCaches();  // the file was replaced behind the layer's back
  KAVRO_FUZZ_CHECK(OpenFile(kInputName, 1, FileMode::kInput));
  const std::string readable = Readable(bytes);
  const uint8_t mix = size > 0 ? data[0] : 0;
  static int& last_failure = SkipEveryFailure();

  // Every read takes at least one byte of what is readable, but for the
  // last line (which may be zero bytes alone), the read that finds no item
  // left and the one that finds the end.
  const size_t most_reads = readable.size() + 3;
  bool items_ran_out = false;
  for (size_t reads = 0;; ++reads) {
    KAVRO_FUZZ_CHECK(reads <= most_reads);
    const bool at_end = AtEndOfFile(1);
    // Once no item is left, lines show what still stands there.
    const Read kind = items_ran_out ? Read::kLine : ReadFor(mix, static_cast<int>(reads));
    std::string text;
    double number = 0;
    float single = 0;
    bool ok = false;
    last_failure = 0;  // what this read raises, not what an earlier one did
    switch (kind) {
      case Read::kItem:
        ok = ReadItem(1, text);
        if (ok) CheckItem(readable, text, false);
        break;
      case Read::kLine:
        ok = ReadLine(1, text);
        KAVRO_FUZZ_CHECK(ok != at_end);
        if (ok) CheckLine(readable, text);
        if (ok && items_ran_out) KAVRO_FUZZ_CHECK(OnlyBlanksAndLineEnds(text));
        break;
      case Read::kSingle:
        ok = ReadNumber(1, single);
        if (ok) KAVRO_FUZZ_CHECK(std::isfinite(single));
        break;
      case Read::kDouble:
        ok = ReadNumber(1, number);
        if (ok) KAVRO_FUZZ_CHECK(!std::isnan(number));
        break;
    }
    if (ok) continue;
    if (kind == Read::kLine) {
      KAVRO_FUZZ_CHECK(last_failure == kInputPastEnd);
      break;
    }
    // Too large for a float: that item is read and gone all the same.
    if (kind == Read::kSingle && last_failure == kOverflow) continue;
    KAVRO_FUZZ_CHECK(last_failure == kInputPastEnd);
    items_ran_out = true;
  }
  CloseAllFiles();
  return 0;
}
