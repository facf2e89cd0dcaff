#include "node/collect/first_day.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/gamedata/files.h"
#include "lib/gamedata/net_config.h"
#include "node/collect/node_stage1.h"
#include "tests/testutil.h"

namespace kavro::nodeup1 {
namespace {

class FirstDayRewriteTest : public testing::GameDirTest {
 protected:
  FirstDayRewriteTest() { faults_ = testing::RecordFailures(); }

  // The 31 items as the programs' reader gives them, and how many reads failed.
  std::vector<std::string> ReadBack(int& failed_reads) {
    std::vector<std::string> items;
    faults_->clear();
    OpenFile(kNetConfigFileName, kNetConfigChannel, FileMode::kInput);
    for (int i = 1; i <= kNetConfigItemCount; ++i) {
      std::string item;
      ReadItem(kNetConfigChannel, item);
      items.push_back(item);
    }
    CloseFile(kNetConfigChannel);
    failed_reads = static_cast<int>(faults_->size());
    return items;
  }

  std::vector<Fault>* faults_ = nullptr;
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Items 1 and 2 of a first day, then `later` from item 3 on, padded with
// "x" up to the 31st, as one line each (quoted where given so).
std::vector<std::string> FirstDayLines(std::vector<std::string> later, const std::string& pad = "x") {
  std::vector<std::string> lines = {"N01", "YES"};
  lines.insert(lines.end(), later.begin(), later.end());
  while (lines.size() < static_cast<size_t>(kNetConfigItemCount)) lines.push_back(pad);
  return lines;
}

// Every rewritten file reads back as the 31 items that were read, but for
// item 2, under the reader's own rules.
TEST_F(FirstDayRewriteTest, TheRewrittenSettingsReadBackAsTheSameItems) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // the file before the first day
  };
  const std::vector<Case> cases = {
      {"empty items to the end", FirstDayLines({"\\XFER\\"}, "\"\"")},
      {"empty last item", [] {
         std::vector<std::string> lines = FirstDayLines({});
         lines.back() = "\"\"";
         return lines;
       }()},
      {"only line feeds at the end", FirstDayLines({"\"\n\""}, "\"\n\"")},
      {"a comma, blanks, a tab and a CR", FirstDayLines({"\"a,b\"", "\"  lead\"", "\"trail  \"",
                                                         "\"\t\"", "\"two\r\nlines\"", "\"  \""})},
      {"a quote inside and in front", FirstDayLines({"a\"b", "\t\"front", "\t\""})},
      {"an empty item between others", FirstDayLines({"", "y", "\"\"", "z"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("KAVRO.NFO", Lines(c.lines));
    int failed = 0;
    std::vector<std::string> expected = ReadBack(failed);
    ASSERT_EQ(failed, 0);
    expected[kFirstDayFlagItem - 1] = "NO";

    ResetNodeStage1();
    ReadNetConfigFirstDay();
    ASSERT_TRUE(faults_->empty());
    EXPECT_EQ(ReadBack(failed), expected) << Read("KAVRO.NFO");
    EXPECT_EQ(failed, 0) << Read("KAVRO.NFO");
  }
}

// Items go back as they stand where they read back unchanged: quotes only
// where needed, an empty item bare where a later line holds something.
TEST_F(FirstDayRewriteTest, QuotesOnlyWhereTheyAreNeeded) {
  EXPECT_EQ(ItemsAsLines({"B00", "", "C:\\XFER\\", "a\"b", "", ""}),
            (std::vector<std::string>{"B00", "", "C:\\XFER\\", "a\"b", "", "\"\""}));
  EXPECT_EQ(ItemsAsLines({"a,b", " a", "a ", "\tx", "x\t", "\"x"}),
            (std::vector<std::string>{"\"a,b\"", "\" a\"", "\"a \"", "\"\tx\"", "x\t", "\t\"x"}));
}

}  // namespace
}  // namespace kavro::nodeup1
