#include "outside/copy_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "outside/host_files.h"
#include "platform/dos_path.h"

namespace kavro {

namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kBlanks = " \t";

// Messages as DOS printed them.
constexpr std::string_view kFileNotFound = "File not found";
constexpr std::string_view kOntoItself = "File cannot be copied onto itself";
constexpr std::string_view kCreationError = "File creation error";
constexpr std::string_view kTooManyParameters = "Too many parameters";
constexpr std::string_view kParameterMissing = "Required parameter missing";
constexpr std::string_view kInvalidSwitch = "Invalid switch - ";

struct Token {
  enum Kind { kName, kPlus, kSwitch } kind;
  std::string text;  // the name, or the switch letter (upper case; "-" for /-Y)
};

// "/B", "/a/v", "/-Y": the letters of a run made only of known switches.
std::optional<std::vector<std::string>> KnownSwitches(std::string_view text) {
  std::vector<std::string> switches;
  while (!text.empty()) {
    if (text.front() != '/') return std::nullopt;
    text.remove_prefix(1);
    size_t end = text.find('/');
    std::string sw = UpperAscii(text.substr(0, end));
    // One unknown piece rejects the whole run, so "/B/x" gives no switches at all.
    if (sw != "A" && sw != "B" && sw != "V" && sw != "Y" && sw != "-Y") return std::nullopt;
    switches.push_back(sw);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
  }
  return switches;
}

// One blank-separated word: a name with any switches glued to its end
// ("a.txt/B"), or switches alone. A "/" inside a longer name ("/srv/x")
// belongs to the name.
bool TokenizeWord(std::string_view word, std::vector<Token>& tokens, std::string& message) {
  // Slashes are tried from the left, so the longest run of known switches at the end wins. "a/x/B"
  // fails at "/x/B", then matches at "/B" and gives the name "a/x" and the switch B.
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '/') continue;
    if (auto switches = KnownSwitches(word.substr(i))) {
      if (i > 0) tokens.push_back({Token::kName, std::string(word.substr(0, i))});
      for (const std::string& sw : *switches) tokens.push_back({Token::kSwitch, sw});
      return true;
    }
  }
  constexpr size_t kLongestSwitch = 3;  // "/-Y"
  // A short word such as "/X" that matched nothing above is reported as a switch, while "/srv",
  // with four characters, passes as a name.
  if (word.front() == '/' && word.size() <= kLongestSwitch) {
    message = std::string(kInvalidSwitch) + std::string(word);
    return false;
  }
  tokens.push_back({Token::kName, std::string(word)});
  return true;
}

bool Tokenize(std::string_view text, std::vector<Token>& tokens, std::string& message) {
  size_t i = 0;
  while (i < text.size()) {
    if (kBlanks.find(text[i]) != std::string_view::npos) {
      ++i;
    } else if (text[i] == '+') {
      tokens.push_back({Token::kPlus, "+"});
      ++i;
    } else {
      // The character here is neither a blank nor a plus, so the word has at least one character,
      // which TokenizeWord needs for front().
      size_t start = i;
      while (i < text.size() && text[i] != '+' && kBlanks.find(text[i]) == std::string_view::npos) ++i;
      if (!TokenizeWord(text.substr(start, i - start), tokens, message)) return false;
    }
  }
  return true;
}

// V, Y and -Y give kUnset, which the parser reads as no change of mode, so they are accepted
// without effect.
CopyMode ModeOf(const std::string& sw) {
  if (sw == "A") return CopyMode::kAscii;
  if (sw == "B") return CopyMode::kBinary;
  return CopyMode::kUnset;
}

void PrintCopied(int count) {
  char line[40];
  // The count is right-aligned in nine columns: 1 prints after eight blanks.
  std::snprintf(line, sizeof line, "%9d file(s) copied", count);
  PrintConsoleLine(line);
}

bool EndsWithSeparator(std::string_view name) {
  // The colon counts too, so a file name is put straight behind a bare "C:" with no backslash
  // between them.
  return !name.empty() && (name.back() == '\\' || name.back() == '/' || name.back() == ':');
}

bool IsDirectoryTarget(std::string_view name) {
  // A name with a trailing separator counts as a directory even where none exists.
  return EndsWithSeparator(name) || HostIsDirectory(HostPath(name));
}

// Host path of `file_name` inside the DOS directory `dos_dir` ("" = current).
std::string InDirectory(std::string_view dos_dir, const std::string& file_name) {
  std::string name(dos_dir);
  if (!name.empty() && !EndsWithSeparator(name)) name += '\\';
  return HostPath(name + file_name);
}

struct SourceFile {
  std::string host_path;
  CopyMode mode;
};

// Keeps the order in which the sources were named, which fixes the order of the bytes in a join. A
// plain name that is no existing file is dropped without a message, so a missing source matters
// only when nothing else is left.
std::vector<SourceFile> ExpandSources(const std::vector<CopyItem>& sources) {
  std::vector<SourceFile> files;
  for (const CopyItem& source : sources) {
    if (HasWildcards(source.name)) {
      for (const std::string& match : FindMatchingFiles(source.name)) files.push_back({match, source.mode});
    } else if (std::string host = HostPath(source.name); HostIsFile(host)) {
      files.push_back({host, source.mode});
    }
  }
  return files;
}

// A source opened for reading, closed when it goes.
class OpenSource {
 public:
  explicit OpenSource(const SourceFile& file)
      : fd_(::open(file.host_path.c_str(), O_RDONLY | O_CLOEXEC)), mode_(file.mode) {}
  ~OpenSource() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenSource(const OpenSource&) = delete;
  OpenSource& operator=(const OpenSource&) = delete;
  bool ok() const { return fd_ >= 0; }
  bool empty() const {
    struct stat st;
    return ::fstat(fd_, &st) == 0 && st.st_size == 0;
  }

  // Streams its bytes after what `out` holds: all of them, or up to the
  // first Ctrl-Z.
  bool AppendTo(ReplacingFile& out) const {
    return out.CopyFrom(fd_, mode_ == CopyMode::kAscii ? std::optional<char>(kCtrlZ) : std::nullopt);
  }

 private:
  int fd_;
  CopyMode mode_;
};

// Writes the target from the sources, each opened already, in order; an
// ASCII target ends with one Ctrl-Z. The target is replaced only once whole.
// Prints what went wrong.
bool WriteTarget(const std::string& host_path, const std::vector<std::unique_ptr<OpenSource>>& sources,
                 CopyMode target_mode, std::optional<timespec> keep_time) {
  ReplacingFile out(host_path);
  if (keep_time) out.SetModificationTime(*keep_time);
  for (const auto& source : sources) {
    if (source->AppendTo(out)) continue;
    PrintConsoleLine(out.ok() ? kFileNotFound : kCreationError);
    return false;
  }
  if (target_mode == CopyMode::kAscii && !out.Write(std::string_view(&kCtrlZ, 1))) {
    PrintConsoleLine(kCreationError);
    return false;
  }
  if (out.Commit()) return true;
  PrintConsoleLine(kCreationError);
  return false;
}

// True when the join would leave the target the bytes it holds already: the
// target is one of the sources (by another name: the node's message file
// has two while a reply is taken in), taken whole, and every other source is
// empty. The join is then not written again, which saves a copy of the
// whole file and the freeing of the old one.
bool TargetHoldsTheJoin(const std::string& dest, const std::vector<SourceFile>& files,
                        const std::vector<std::unique_ptr<OpenSource>>& sources, CopyMode target_mode) {
  if (target_mode != CopyMode::kBinary) return false;
  int target_sources = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (SameHostFile(files[i].host_path, dest)) {
      if (files[i].mode != CopyMode::kBinary) return false;
      ++target_sources;
    } else if (!sources[i]->empty()) {
      return false;
    }
  }
  return target_sources == 1;
}

// One source file after another, each to its own target.
int CopyEach(const std::vector<SourceFile>& files, const std::optional<CopyItem>& target,
             CopyMode target_mode) {
  int copied = 0;
  for (const SourceFile& file : files) {
    std::string dest = target && !IsDirectoryTarget(target->name)
                           ? HostPath(target->name)
                           : InDirectory(target ? target->name : "", HostBaseName(file.host_path));
    if (SameHostFile(file.host_path, dest)) {
      PrintConsoleLine(kOntoItself);
      continue;
    }
    std::vector<std::unique_ptr<OpenSource>> source;
    source.push_back(std::make_unique<OpenSource>(file));
    if (!source.front()->ok()) {
      PrintConsoleLine(kFileNotFound);
      continue;
    }
    if (WriteTarget(dest, source, target_mode, ModificationTime(file.host_path))) ++copied;
  }
  PrintCopied(copied);
  return copied > 0 ? 0 : 1;
}

// All source files joined in order into one target, streamed from each in
// turn: no source is held in memory, and the join is written once.
// Without a target the join goes to the first source named, existing or not.
int Join(const std::vector<SourceFile>& files, const CopyRequest& request, CopyMode target_mode) {
  const std::optional<CopyItem>& target = request.target;
  const std::string& first = request.sources.front().name;
  std::string dest;
  if (target && IsDirectoryTarget(target->name)) {
    dest = InDirectory(target->name, HostBaseName(files.front().host_path));
  } else if (target) {
    dest = HostPath(target->name);
  } else {
    dest = HasWildcards(first) ? files.front().host_path : HostPath(first);
  }
  // Every source is opened before the target is begun, so one that cannot
  // be read leaves the target as it was.
  std::vector<std::unique_ptr<OpenSource>> sources;
  for (const SourceFile& file : files) {
    sources.push_back(std::make_unique<OpenSource>(file));
    if (sources.back()->ok()) continue;
    PrintConsoleLine(kFileNotFound);
    PrintCopied(0);
    return 1;
  }
  if (TargetHoldsTheJoin(dest, files, sources, target_mode)) {
    // Dated as a join written now would be.
    ::utimensat(AT_FDCWD, dest.c_str(), nullptr, 0);
    PrintCopied(1);
    return 0;
  }
  bool written = WriteTarget(dest, sources, target_mode, std::nullopt);
  PrintCopied(written ? 1 : 0);
  return written ? 0 : 1;
}

}  // namespace

// A switch sets the mode of the item named just before it and becomes the default for the names
// after it. In "a + b /B c", a stays unset, b is turned binary by the switch behind it, and c
// starts out binary.
std::optional<CopyRequest> ParseCopyArguments(std::string_view arguments, std::string& message) {
  std::vector<Token> tokens;
  if (!Tokenize(arguments, tokens, message)) return std::nullopt;
  CopyRequest request;
  // The item a switch applies to: the newest source, or the target.
  enum class Last { kNone, kSource, kTarget } last = Last::kNone;
  CopyMode current = CopyMode::kUnset;
  bool plus_pending = false;
  for (const Token& token : tokens) {
    switch (token.kind) {
      case Token::kSwitch:
        if (CopyMode mode = ModeOf(token.text); mode != CopyMode::kUnset) {
          if (last == Last::kSource) request.sources.back().mode = mode;
          if (last == Last::kTarget) request.target->mode = mode;
          current = mode;
        }
        break;
      case Token::kPlus:
        // Being a flag, it makes several pluses in a row count as one.
        plus_pending = true;
        break;
      case Token::kName:
        if (request.sources.empty() || plus_pending) {
          // In "a b + c" the name b is already the target, so c can no longer become a source.
          if (request.target) {
            message = kTooManyParameters;
            return std::nullopt;
          }
          request.sources.push_back({token.text, current});
          last = Last::kSource;
          plus_pending = false;
        } else if (!request.target) {
          request.target = CopyItem{token.text, current};
          last = Last::kTarget;
        } else {
          message = kTooManyParameters;
          return std::nullopt;
        }
        break;
    }
  }
  // Stands in for the target's mode when no target is named: "copy a /B + b" leaves binary here,
  // so no Ctrl-Z is added to a.
  request.last_switch = current;
  if (request.sources.empty()) {
    message = kParameterMissing;
    return std::nullopt;
  }
  return request;
}

int RunCopy(std::string_view arguments) {
  std::string message;
  std::optional<CopyRequest> request = ParseCopyArguments(arguments, message);
  if (!request) {
    PrintConsoleLine(message);
    return 1;
  }
  bool wildcards = false;
  for (const CopyItem& source : request->sources) wildcards |= HasWildcards(source.name);
  // Several sources are joined even into a directory. A single pattern is joined only into a
  // target that is no directory; otherwise each match gets its own file.
  bool join = request->sources.size() > 1 ||
              (wildcards && request->target && !IsDirectoryTarget(request->target->name));
  CopyMode fallback = join ? CopyMode::kAscii : CopyMode::kBinary;
  for (CopyItem& source : request->sources) {
    if (source.mode == CopyMode::kUnset) source.mode = fallback;
  }
  CopyMode target_mode = request->target ? request->target->mode : request->last_switch;
  if (target_mode == CopyMode::kUnset) target_mode = fallback;

  std::vector<SourceFile> files = ExpandSources(request->sources);
  // Stopping here, before a target is opened, leaves an existing target with its content.
  if (files.empty()) {
    PrintConsoleLine(kFileNotFound);
    PrintCopied(0);
    return 1;
  }
  return join ? Join(files, *request, target_mode)
              : CopyEach(files, request->target, target_mode);
}

}  // namespace kavro
