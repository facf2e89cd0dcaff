#include "lib/gamedata/messages.h"

#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/net_config.h"
#include "tests/testutil.h"

namespace kavro {
namespace {

using testing::GameDirTest;

class MessagesTest : public GameDirTest {
 protected:
  // User.IO with record n + 1 holding home site `sites[n - 1]` for n = 1..
  void WriteUserIO(const std::vector<std::string>& sites) {
    std::string bytes(kUserIORecordLength, '\0');  // record 1 is never a user
    for (const std::string& site : sites) {
      std::string record(kUserIORecordLength, '\0');
      // Replaces as many bytes as the site has, so the record keeps its 93 bytes and a shorter
      // site is followed by zero bytes.
      record.replace(UserIORecord::kHomeSiteId, site.size(), site);
      bytes += record;
    }
    Write("User.IO", bytes);
  }
  void SetUserCount(int count) {
    std::string config(kGameConfigRecordLength, '\0');
    config.replace(GameConfigRecord::kUserCount, 2, testing::I16Bytes(count));
    Write("ZMCFIG.DAT", config);
    ReadGameConfig();
  }
};

TEST_F(MessagesTest, CountsWholeBlocksOnly) {
  struct Case {
    size_t bytes;
    float count;
  } cases[] = {{0, 0}, {185, 0}, {186, 1}, {558, 3}, {600, 3}};
  for (const Case& c : cases) {
    Write("ZMSMF.DAT", std::string(c.bytes, 'm'));
    CloseAllFiles();
    CountMessageRecords();
    EXPECT_EQ(MessageCount(), c.count) << c.bytes;
  }
}

TEST_F(MessagesTest, MissingMessageFileIsCreatedEmpty) {
  CountMessageRecords();
  EXPECT_EQ(MessageCount(), 0);
  EXPECT_TRUE(Exists("ZMSMF.DAT"));
  EXPECT_FALSE(ChannelIsOpen(1));
}

TEST_F(MessagesTest, AnOpenChannelOneFailsUnderStep1010) {
  auto* faults = testing::RecordFailures();
  // Leaves channel 1 open, which makes the opening in CountMessageRecords fail.
  ReadUserIO(1);
  Step(21);
  CountMessageRecords();
  ASSERT_FALSE(faults->empty());
  EXPECT_EQ((*faults)[0].code, kFileAlreadyOpen);
  EXPECT_EQ((*faults)[0].step, 1010);
  // The step scope puts the caller's step back even when the opening failed.
  EXPECT_EQ(Runtime::Get().step(), 21);
}

TEST_F(MessagesTest, UserOldListsExactlyTheLocalUsers) {
  // User 1 is at another site, user 3 differs in case and user 4 ends in a blank, so the bytewise
  // comparison keeps just 2 and 5.
  WriteUserIO({"C01", "B00", "b00", std::string("B0 ", 3), "B00", "B00"});
  SetUserCount(5);  // user 6 is beyond the count
  Settings().Item(1) = "B00";
  WriteUserOld();
  CloseAllFiles();
  EXPECT_EQ(Read("USER.OLD"), " 2 \r\n 5 \r\n-1\r\n");
}

TEST_F(MessagesTest, SiteIdOfAnotherLengthListsNoUser) {
  WriteUserIO({"B00", "B00"});
  SetUserCount(2);
  for (const char* site : {"B0", "B000", ""}) {
    Settings().Item(1) = site;
    WriteUserOld();
    CloseAllFiles();
    EXPECT_EQ(Read("USER.OLD"), "-1\r\n") << site;
  }
}

TEST_F(MessagesTest, ChangeCountFileHoldsSixNumberLines) {
  Counts() = ChangeCounts{3, 0, 0, 12, 40, 1};
  SaveChangeCounts();
  EXPECT_EQ(Read("Rlength.DAT"), " 3 \r\n 0 \r\n 0 \r\n 12 \r\n 40 \r\n 1 \r\n");
  // Four one-digit lines of 5 bytes and two two-digit lines of 6, CR LF included: 4 * 5 + 2 * 6 =
  // 32.
  EXPECT_EQ(Read("Rlength.DAT").size(), 32u);
  Counts() = ChangeCounts{};
  // A second save must replace the longer first file, not append to it.
  SaveChangeCounts();
  EXPECT_EQ(Read("Rlength.DAT"), std::string(" 0 \r\n").append(" 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"));
}

}  // namespace
}  // namespace kavro
