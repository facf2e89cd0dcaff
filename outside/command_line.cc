/*
 * Takes a DOS command line apart by plain character scans. SplitPipeline cuts it at the bars,
 * ExtractRedirections lifts the file names out of one segment, and SplitCommandWord parts the
 * command from the text behind it, which SplitArguments can cut at blanks. The functions share
 * nothing but the delimiter sets below. Redirections have to come out before the command word is
 * split off, since the later steps take > and < for ordinary characters.
 */
#include "outside/command_line.h"

namespace kavro {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kWordEnds = " \t/,;=+";
constexpr std::string_view kNameEnds = " \t<>|";

bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }

}  // namespace

std::vector<std::string> SplitPipeline(std::string_view line) {
  std::vector<std::string> segments;
  size_t start = 0;
  for (;;) {
    size_t bar = line.find('|', start);
    // With no further bar the length is npos and substr takes the rest, so an empty line still
    // gives one segment.
    segments.emplace_back(line.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return segments;
}

bool ExtractRedirections(std::string& segment, Redirections& redirections) {
  std::string kept;
  size_t i = 0;
  while (i < segment.size()) {
    char c = segment[i];
    if (c != '>' && c != '<') {
      kept += c;
      ++i;
      continue;
    }
    bool is_output = c == '>';
    bool append = false;
    ++i;
    if (is_output && i < segment.size() && segment[i] == '>') {
      append = true;
      ++i;
    }
    while (i < segment.size() && IsBlank(segment[i])) ++i;
    size_t name_start = i;
    while (i < segment.size() && kNameEnds.find(segment[i]) == std::string_view::npos) ++i;
    // The segment stays as it was here, but redirections found earlier in it are already stored.
    if (i == name_start) return false;
    std::string name = segment.substr(name_start, i - name_start);
    if (is_output) {
      redirections.output = name;
      redirections.append = append;
    } else {
      redirections.input = name;
    }
  }
  segment = kept;
  return true;
}

std::string_view SkipBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

CommandWord SplitCommandWord(std::string_view segment) {
  std::string_view text = SkipBlanks(segment);
  while (!text.empty() && text.front() == '@') text = SkipBlanks(text.substr(1));
  size_t end = text.find_first_of(kWordEnds);
  if (end == 0) end = 1;  // a line that starts with a delimiter: that is the word
  if (end == std::string_view::npos) end = text.size();
  return {std::string(text.substr(0, end)), std::string(text.substr(end))};
}

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    // Trailing blanks bring the scan to the end with i equal to start, so they add no empty
    // argument.
    if (i > start) args.emplace_back(text.substr(start, i - start));
  }
  return args;
}

}  // namespace kavro
