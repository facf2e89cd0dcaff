// The interpreter's parser over any line: the pipeline, the redirections,
// the command word and the arguments must each give back exactly the text
// they were cut from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "outside/command_line.h"

namespace kavro::fuzz {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kWordEnds = " \t/,;=+";
constexpr std::string_view kNameEnds = " \t<>|";

bool HasAny(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

bool OnlyOf(std::string_view text, std::string_view characters) {
  return text.find_first_not_of(characters) == std::string_view::npos;
}

// True when `part` can be had from `whole` by leaving characters out.
bool IsSubsequence(std::string_view part, std::string_view whole) {
  size_t at = 0;
  for (char c : whole) {
    if (at < part.size() && part[at] == c) ++at;
  }
  return at == part.size();
}

std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (kBlanks.find(c) == std::string_view::npos) kept.push_back(c);
  }
  return kept;
}

void CheckSkipBlanks(std::string_view text) {
  const std::string_view rest = SkipBlanks(text);
  KAVRO_FUZZ_CHECK(text.ends_with(rest));
  KAVRO_FUZZ_CHECK(OnlyOf(text.substr(0, text.size() - rest.size()), kBlanks));
  KAVRO_FUZZ_CHECK(rest.empty() || kBlanks.find(rest.front()) == std::string_view::npos);
}

void CheckRedirectionName(const std::optional<std::string>& name, std::string_view segment) {
  if (!name) return;
  KAVRO_FUZZ_CHECK(!name->empty() && !HasAny(*name, kNameEnds));
  KAVRO_FUZZ_CHECK(segment.find(*name) != std::string_view::npos);
}

// What is left of a segment once its redirections are out.
void CheckCommand(const std::string& command) {
  const CommandWord split = SplitCommandWord(command);
  const std::string joined = split.word + split.rest;
  KAVRO_FUZZ_CHECK(std::string_view(command).ends_with(joined));
  // In front of the word stand only blanks and "@".
  KAVRO_FUZZ_CHECK(
      OnlyOf(std::string_view(command).substr(0, command.size() - joined.size()), " \t@"));
  if (split.word.size() > 1) KAVRO_FUZZ_CHECK(!HasAny(split.word, kWordEnds));
  if (!split.rest.empty()) {
    KAVRO_FUZZ_CHECK(!split.word.empty());
    KAVRO_FUZZ_CHECK(kWordEnds.find(split.rest.front()) != std::string_view::npos ||
                     (split.word.size() == 1 && HasAny(split.word, kWordEnds)));
  }
  // The arguments are the rest's blank-free runs, in order, with nothing lost.
  std::string rejoined;
  for (const std::string& arg : SplitArguments(split.rest)) {
    KAVRO_FUZZ_CHECK(!arg.empty() && !HasAny(arg, kBlanks));
    rejoined += arg;
  }
  KAVRO_FUZZ_CHECK(rejoined == WithoutBlanks(split.rest));
  CheckSkipBlanks(split.rest);
}

}  // namespace
}  // namespace kavro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavro;
  using namespace kavro::fuzz;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  CheckSkipBlanks(line);

  std::string rejoined;
  const auto segments = SplitPipeline(line);
  for (size_t i = 0; i < segments.size(); ++i) {
    const std::string& segment = segments[i];
    KAVRO_FUZZ_CHECK(segment.find('|') == std::string::npos);
    rejoined += (i == 0 ? "" : "|") + segment;

    std::string command = segment;
    Redirections redirections;
    const bool taken = ExtractRedirections(command, redirections);
    if (!HasAny(segment, "<>")) {
      KAVRO_FUZZ_CHECK(taken && command == segment && !redirections.output && !redirections.input);
    }
    if (!taken) continue;
    KAVRO_FUZZ_CHECK(!HasAny(command, "<>"));
    KAVRO_FUZZ_CHECK(IsSubsequence(command, segment));
    CheckRedirectionName(redirections.output, segment);
    CheckRedirectionName(redirections.input, segment);
    if (redirections.append)
      KAVRO_FUZZ_CHECK(redirections.output && segment.find(">>") != std::string::npos);
    CheckCommand(command);
  }
  KAVRO_FUZZ_CHECK(rejoined == line);
  return 0;
}
