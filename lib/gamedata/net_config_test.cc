#include "lib/gamedata/net_config.h"

#include <string>

#include "lib/gamedata/failure.h"
#include "tests/testutil.h"

namespace kavro {
namespace {

using testing::GameDirTest;

std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "item" + std::to_string(i) + "\r\n";
  return text;
}

class NetConfigTest : public GameDirTest {};

TEST_F(NetConfigTest, BlanksAroundTheSiteIdAreDropped) {
  Write("KAVRO.NFO", "B00  \r\nYES\r\n" + Lines(3, 31));
  ReadNetConfig();
  EXPECT_EQ(Settings().SiteId(), "B00");
  EXPECT_EQ(Settings().FirstDayFlag(), "YES");
  EXPECT_EQ(Settings().TransferDir(), "item10");
}

TEST_F(NetConfigTest, ItemsSeparatedByACommaMoveTheRestUp) {
  // The comma makes 32 items of 31 lines: item2 becomes item 3, item9 becomes item 10, and the
  // last one is never read.
  Write("kavro.nfo", "B00,YES\r\n" + Lines(2, 31));
  ReadNetConfig();
  EXPECT_EQ(Settings().Item(1), "B00");
  EXPECT_EQ(Settings().Item(2), "YES");
  EXPECT_EQ(Settings().Item(3), "item2");
  EXPECT_EQ(Settings().TransferDir(), "item9");
}

TEST_F(NetConfigTest, AnEmptyTenthLineGivesAnEmptyTransferDir) {
  Write("KAVRO.NFO", Lines(1, 9) + "\r\n" + Lines(11, 31));
  ReadNetConfig();
  EXPECT_EQ(Settings().TransferDir(), "");
  EXPECT_EQ(Settings().Item(11), "item11");
}

TEST_F(NetConfigTest, ThirtyItemsFailOnTheLastReadAfterTwelveAreKept) {
  auto* faults = testing::RecordFailures();
  // Reads 13 to 31 go to a dropped string, so the failing read 31 cannot touch the kept items.
  Write("KAVRO.NFO", Lines(1, 30));
  ReadNetConfig();
  ASSERT_EQ(faults->size(), 1u);
  EXPECT_EQ((*faults)[0].code, kInputPastEnd);
  EXPECT_EQ(Settings().Item(12), "item12");
}

TEST_F(NetConfigTest, MissingFileFailsWith53) {
  auto* faults = testing::RecordFailures();
  ReadNetConfig();
  // The reads still run after the failed opening, so just the first failure is checked.
  ASSERT_FALSE(faults->empty());
  EXPECT_EQ((*faults)[0].code, kFileNotFound);
  EXPECT_EQ(Settings().SiteId(), "");
}

}  // namespace
}  // namespace kavro
