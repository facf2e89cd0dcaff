#include "lib/gamedata/change_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "lib/gamedata/records.h"

namespace kavro {
namespace {

std::string Offset(size_t at) { return at == kNoField ? "(none)" : "+" + std::to_string(at); }

std::string TypeWords(const ChangeField& f) {
  switch (f.type) {
    case FieldType::kBytes: return std::to_string(f.width) + " bytes";
    case FieldType::kByte: return "byte";
    case FieldType::kByteAsI16: return "int16 of a byte";
    case FieldType::kI16: return "int16";
    case FieldType::kI32: return "int32";
    case FieldType::kF64: return "float64";
  }
  return "?";
}

// The node's encoding in words; `uses_mark` tells whether it read the mark.
std::string EncodingWords(const ChangeField& f, bool& uses_mark) {
  const std::string mark = std::to_string(f.mark);
  uses_mark = true;
  switch (f.encoding) {
    case Encoding::kMarked: return "marked " + mark;
    case Encoding::kZeroKeptMarked: return "zero-kept marked " + mark;
    case Encoding::kConstant: return "constant " + mark;
    case Encoding::kOldValueMarked: return f.mark == 2 ? "old-value marked" : "old-value marked " + mark;
    default: break;
  }
  uses_mark = false;
  switch (f.encoding) {
    case Encoding::kNewValue: return "new value";
    case Encoding::kDifference: return "difference";
    case Encoding::kCharDifference: return "character difference";
    case Encoding::kZeroUnlessChanged: return "zero unless changed";
    case Encoding::kAbsolute: return "absolute";
    case Encoding::kPortSector: return "the port's sector";
    case Encoding::kNotCarried: return "not carried";
    default: return "?";
  }
}

// A hub rule in words; notes which of the mark and the value it read.
std::string RuleWords(const ChangeField& f, ApplyRule rule, bool& uses_mark, bool& uses_value) {
  const std::string mark = std::to_string(f.mark);
  const std::string value = std::to_string(f.value);
  switch (rule) {
    case ApplyRule::kCopy: return "copy";
    case ApplyRule::kAdd: return "add";
    case ApplyRule::kCharAdd: return "character add";
    case ApplyRule::kCharAddCapped: uses_value = true; return "character add capped at " + value;
    case ApplyRule::kCopyUnlessMark: uses_mark = true; return "copy unless mark " + mark;
    case ApplyRule::kZeroOnMark: uses_mark = true; return "zero on mark " + mark;
    case ApplyRule::kOneOnMarkElseCopy: uses_mark = true; return "1 on mark " + mark + ", else copy";
    case ApplyRule::kLarger: return "larger";
    case ApplyRule::kSet: uses_value = true; return "set " + value;
    case ApplyRule::kByteOfValue: return "byte of value";
    case ApplyRule::kCopyNonNegative: return "copy, 0 if negative";
    case ApplyRule::kCopyUnlessFirstZero: return "copy unless first byte 0";
    case ApplyRule::kDefaultWhenZero: uses_value = true; return "0 becomes " + value;
    case ApplyRule::kIgnored: return "ignored";
    case ApplyRule::kMerged: return "merged";
    case ApplyRule::kPlacement: return "placement";
  }
  return "?";
}

std::string PhaseWords(Phase phase) {
  switch (phase) {
    case Phase::kMain: return "";
    case Phase::kMarks: return " (marks)";
    case Phase::kSums: return " (sums)";
    case Phase::kAfterMerge: return " (after merge)";
  }
  return " (?)";
}

// One row as the documentation of the change records words it. A mark or
// a value that nothing reads shows, so a stray one cannot hide.
std::string Describe(const ChangeField& f) {
  bool mark_read = false;
  bool value_read = false;
  std::string line = Offset(f.change_offset) + " " + TypeWords(f) + " from " + Offset(f.game_offset) +
                     (f.compared ? ", compared, " : ", not compared, ") + EncodingWords(f, mark_read);
  line += " | " + RuleWords(f, f.update, mark_read, value_read) + PhaseWords(f.phase);
  line += " | " + RuleWords(f, f.create, mark_read, value_read);
  if (!mark_read && f.mark != 0) line += " [mark " + std::to_string(f.mark) + "]";
  if (!value_read && f.value != 0) line += " [value " + std::to_string(f.value) + "]";
  return line;
}

struct KindTable {
  const char* kind;
  std::span<const ChangeField> fields;
  size_t change_length;
  size_t game_length;
  std::vector<std::string> documented;
};

// Written from the documented field tables of the change records and the
// hub's rules for them, not from the code.
const KindTable kKinds[] = {
    {"user", kUserChangeFields, 120, 1426,
     {
         "+2 42 bytes from +0, compared, new value | copy | copy",
         "+44 42 bytes from +42, not compared, new value | copy | copy",
         "+86 int16 from +84, compared, new value | larger (sums) | larger",
         "+88 int16 from +86, compared, new value | copy | copy",
         "+90 int16 from +88, compared, difference | add (sums) | copy",
         "+92 float64 from +1363, compared, difference | add (sums) | copy",
         "+100 byte from +1397, compared, new value | ignored | copy",
         "+101 byte from +1398, compared, new value | ignored | copy",
         "+102 byte from +1399, compared, new value | ignored | copy",
         "+103 int16 from +1401, compared, new value | copy | copy",
         "+105 byte from +1403, compared, marked 2 | copy unless mark 2 (marks) | copy unless mark 2",
         "+106 byte from +1404, compared, new value | copy | copy",
         "+107 byte from +1405, compared, new value | copy (marks) | copy",
         "+108 int16 from +1406, compared, new value | copy | copy",
         "+110 int32 from +1410, compared, difference | add (sums) | copy",
         "+114 int32 from +1414, compared, difference | add (sums) | copy",
         "+118 int16 from +1418, compared, new value | copy | copy",
     }},
    {"ship", kShipChangeFields, 109, 156,
     {
         "+2 46 bytes from +0, compared, new value | copy | copy",
         "+48 11 bytes from +77, not compared, new value | copy | copy",
         "+59 byte from +88, compared, marked 2 | copy unless mark 2 | set 1",
         "+60 int32 from +89, compared, difference | add | copy",
         "+64 int32 from +93, compared, difference | add | copy",
         "+68 int16 of a byte from +97, compared, character difference | character add | byte of value",
         "+70 int16 of a byte from +98, not compared, character difference | ignored | byte of value",
         "+72 int16 of a byte from +99, not compared, character difference | ignored | byte of value",
         "+74 int16 of a byte from +100, not compared, character difference | ignored | byte of value",
         "+76 int16 from +102, compared, new value | copy | copy",
         "+78 int16 from +104, compared, new value | copy | copy",
         "+80 int16 from +106, compared, new value | copy | copy",
         "+82 byte from +112, compared, new value | copy | copy",
         "+83 byte from +114, compared, marked 2 | copy unless mark 2 | zero on mark 2",
         "+84 int16 of a byte from +115, compared, character difference | character add | byte of value",
         "+86 byte from +116, compared, marked 2 | copy unless mark 2 | zero on mark 2",
         "+87 byte from +117, compared, marked 5 | copy unless mark 5 | zero on mark 5",
         "+88 int16 of a byte from +118, compared, character difference | character add | byte of value",
         "+90 int16 of a byte from +119, compared, character difference | character add | byte of value",
         "+92 int16 of a byte from +120, compared, character difference | character add | byte of value",
         "+94 int16 from +129, not compared, difference | ignored | copy",
         "+96 int16 of a byte from +131, compared, character difference | character add | byte of value",
         "+98 int16 of a byte from +132, compared, character difference | character add | byte of value",
         "+100 int16 from +133, compared, difference | add | copy",
         "+102 int16 from +135, compared, difference | add | copy",
         "+104 int16 from +137, compared, difference | add | copy",
         "+106 int16 from +142, compared, new value | copy | copy",
         "+108 byte from +152, compared, marked 2 | copy unless mark 2 | zero on mark 2",
     }},
    {"sector", kSectorChangeFields, 61, 128,
     {
         "+2 42 bytes from +42, compared, absolute | copy unless first byte 0 | ignored",
         "+44 int16 from +96, compared, absolute | copy (after merge) | ignored",
         "+46 int16 of a byte from +98, compared, absolute | character add capped at 100 | ignored",
         "+48 int32 from +99, compared, absolute | merged | ignored",
         "+52 int16 from +103, compared, absolute | merged | ignored",
         "+54 int16 of a byte from +105, compared, absolute | merged | ignored",
         "+56 int16 of a byte from +106, compared, absolute | merged | ignored",
         "+58 int16 from +113, compared, absolute | merged | ignored",
         "+60 byte from +115, compared, constant 3 | copy unless mark 3 (after merge) | ignored",
     }},
    {"port", kPortChangeFields, 107, 120,
     {
         "+2 42 bytes from +0, compared, new value | copy | copy",
         "+44 42 bytes from +42, compared, new value | copy | copy",
         "+86 byte from +84, compared, marked 10 | copy unless mark 10 | copy unless mark 10",
         "+87 int16 from +89, compared, difference | add | add",
         "+89 int16 from +91, compared, difference | add | add",
         "+91 int16 from +93, compared, difference | add | add",
         "+93 int16 from +95, compared, difference | add | add",
         "+95 int16 from +97, compared, difference | add | add",
         "+97 int16 from +99, compared, difference | add | add",
         "+99 byte from +104, compared, marked 20 | copy unless mark 20 | copy unless mark 20",
         "+100 byte from +105, compared, marked 2 | copy unless mark 2 | copy unless mark 2",
         "+101 int16 from (none), not compared, the port's sector | ignored | placement",
         "+103 int16 from +85, not compared, zero unless changed | copy unless mark 0 | ignored",
         "+105 int16 from +87, not compared, zero unless changed | copy unless mark 0 | ignored",
         "(none) byte from +101, not compared, not carried | 0 becomes 169 | ignored",
         "(none) byte from +102, not compared, not carried | 0 becomes 58 | ignored",
         "(none) byte from +103, not compared, not carried | 0 becomes 52 | ignored",
     }},
    {"planet", kPlanetChangeFields, 174, 172,
     {
         "+2 42 bytes from +0, compared, new value | copy | copy",
         "+44 42 bytes from +42, compared, new value | copy | copy",
         "+86 int16 from +84, compared, new value | copy | copy",
         "+88 int16 from +86, compared, new value | copy | copy",
         "+90 int32 from +88, compared, difference | add | copy, 0 if negative",
         "+94 int32 from +92, compared, difference | add | copy, 0 if negative",
         "+98 int32 from +96, compared, difference | add | copy, 0 if negative",
         "+102 int32 from +100, compared, difference | add | copy, 0 if negative",
         "+106 int32 from +104, compared, difference | add | copy, 0 if negative",
         "+110 int32 from +108, compared, difference | add | copy, 0 if negative",
         "+114 byte from +112, compared, zero-kept marked 101 | copy unless mark 101 | set 0",
         "+115 byte from +113, compared, zero-kept marked 101 | copy unless mark 101 | set 0",
         "+116 byte from +114, compared, zero-kept marked 101 | copy unless mark 101 | set 0",
         "+117 byte from +115, compared, zero-kept marked 25 | copy unless mark 25 | copy unless mark 25",
         "+118 int32 from +116, compared, difference | add | copy, 0 if negative",
         "+122 byte from +120, compared, zero-kept marked 20 | copy unless mark 20 | set 1",
         "+123 int16 from +121, compared, zero-kept marked 10000 | copy unless mark 10000 | "
         "copy unless mark 10000",
         "+125 byte from +123, compared, old-value marked | ignored | set 1",
         "+126 int16 from +124, compared, zero-kept marked 21 | copy unless mark 21 | 1 on mark 21, else copy",
         "+128 int16 from +126, compared, zero-kept marked 1000 | copy unless mark 1000 | copy unless mark 1000",
         "+130 int16 from +128, compared, difference | add | copy, 0 if negative",
         "+132 float64 from +130, compared, difference | add | copy, 0 if negative",
         "+140 int16 from +138, compared, difference | add | copy, 0 if negative",
         "+142 byte from +140, compared, old-value marked | ignored | set 0",
         "+143 31 bytes from +141, compared, new value | copy | copy",
     }},
    {"corp", kCorpChangeFields, 106, 110,
     {
         "+2 42 bytes from +0, compared, new value | copy | copy",
         "+44 42 bytes from +42, compared, new value | copy | copy",
         "+86 9 bytes from +84, compared, new value | copy | copy",
         "+95 9 bytes from +93, compared, new value | copy | copy",
         "+104 int16 from +108, compared, difference | add | set 0",
     }},
};

TEST(ChangeRecordTables, EveryRowIsTheDocumentedOne) {
  for (const KindTable& k : kKinds) {
    SCOPED_TRACE(k.kind);
    ASSERT_EQ(k.fields.size(), k.documented.size());
    for (size_t i = 0; i < k.fields.size(); ++i) EXPECT_EQ(Describe(k.fields[i]), k.documented[i]) << "row " << i;
  }
}

// The carried rows cover every byte of a change record after RecordNumber,
// in order, each once; the game fields they read lie inside the game
// record and never overlap.
TEST(ChangeRecordTables, RowsTileTheChangeRecordAndFitTheGameRecord) {
  for (const KindTable& k : kKinds) {
    SCOPED_TRACE(k.kind);
    size_t next = kChangeName;
    std::vector<int> game_bytes(k.game_length, 0);
    for (const ChangeField& f : k.fields) {
      SCOPED_TRACE(Describe(f));
      if (f.change_offset != kNoField) {
        EXPECT_EQ(f.change_offset, next);
        next = f.change_offset + ChangeWidth(f);
      }
      if (f.game_offset == kNoField) continue;
      ASSERT_LE(f.game_offset + GameWidth(f), k.game_length);
      for (size_t b = f.game_offset; b < f.game_offset + GameWidth(f); ++b) ++game_bytes[b];
    }
    EXPECT_EQ(next, k.change_length);
    EXPECT_EQ(*std::max_element(game_bytes.begin(), game_bytes.end()), 1);
  }
}

TEST(ChangeRecordTables, LengthsAreTheRecordLengths) {
  const size_t lengths[][2] = {{kUserChangeLength, kUserRecordLength},     {kShipChangeLength, kShipRecordLength},
                               {kSectorChangeLength, kSectorRecordLength}, {kPortChangeLength, kPortRecordLength},
                               {kPlanetChangeLength, kPlanetRecordLength}, {kCorpChangeLength, kCorpRecordLength}};
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    EXPECT_EQ(lengths[i][0], kKinds[i].change_length) << kKinds[i].kind;
    EXPECT_EQ(lengths[i][1], kKinds[i].game_length) << kKinds[i].kind;
  }
}

}  // namespace
}  // namespace kavro
