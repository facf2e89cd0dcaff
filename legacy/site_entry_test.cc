#include "legacy/site_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro::legacy {
namespace {

// A record whose every byte tells its own offset, with the two numbers set.
MessageRecord Numbered(int recipient, int second) {
  MessageRecord message;
  for (size_t i = 0; i < MessageRecord::kLength; ++i) message.SetU8(i, uint8_t('A' + i % 26));
  // Set after the fill, since the two numbers replace the letters at +161 to +164.
  message.SetI16(MessageRecord::kRecipientUser, int16_t(recipient));
  message.SetI16(kEntrySecondNumber, int16_t(second));
  return message;
}

TEST(SiteEntryTest, SixPiecesWithTheTwoNumbersAsItems) {
  struct Case {
    int recipient;
    int second;
    std::string numbers;
  };
  for (const Case& c : std::vector<Case>{
           {5, -12, " 5 -12 "},              // 189 bytes
           {0, 0, " 0  0 "},                 // the shortest, 188
           {-32768, -32768, "-32768 -32768 "},  // the longest, 196
           {26, 32767, " 26  32767 "},
       }) {
    SCOPED_TRACE(c.numbers);
    const MessageRecord message = Numbered(c.recipient, c.second);
    const std::string record(reinterpret_cast<const char*>(message.data()), MessageRecord::kLength);
    // Those four bytes are left out and the items stand in their place: 161 + 7 + 12 + 9 = 189 for
    // the first case.
    const std::string expected =
        record.substr(0, 161) + c.numbers + record.substr(165, 12) + record.substr(177, 9);
    const std::string entry = SiteEntry(message);
    EXPECT_EQ(entry, expected);
    EXPECT_GE(entry.size(), kShortestEntryLength);
    EXPECT_LE(entry.size(), kLongestEntryLength);
  }
}

TEST(SiteEntryTest, TheDocumentedExampleIs189Bytes) {
  const std::string entry = SiteEntry(Numbered(5, -12));
  ASSERT_EQ(entry.size(), 189u);
  EXPECT_EQ(entry.substr(161, 7), " 5 -12 ");
}

}  // namespace
}  // namespace kavro::legacy
