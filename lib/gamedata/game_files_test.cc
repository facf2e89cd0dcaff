#include "lib/gamedata/game_files.h"

#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "tests/testutil.h"

namespace kavro {
namespace {

using testing::GameDirTest;

// Each record is filled with its own letter, so one byte tells which record was read: Records(4,
// 3, 'a') is "aaaabbbbcccc".
std::string Records(size_t length, int count, char first) {
  std::string bytes;
  for (int r = 0; r < count; ++r) bytes += std::string(length, static_cast<char>(first + r));
  return bytes;
}

class GameFilesTest : public GameDirTest {};

TEST_F(GameFilesTest, EntityNIsRecordNPlusOne) {
  Write("ZMSHIP.DAT", Records(kShipRecordLength, 3, 'a'));
  ReadShipRecord(0, "DAT");
  EXPECT_EQ(Game().ship.U8(0), 'a');  // entity 0 is record 1
  ReadShipRecord(2, "dat");
  // The last byte of record 3 shows that the transfer covers the full length; the lower-case
  // extension still finds the same file.
  EXPECT_EQ(Game().ship.U8(kShipRecordLength - 1), 'c');
}

TEST_F(GameFilesTest, ReadsPastTheEndGiveAFreeSlot) {
  Write("zmport.dat", Records(kPortRecordLength, 3, 'a'));
  // Makes the buffer differ from zero beforehand, so the comparison fails if the read leaves it
  // untouched. Entity 5 is record 6 of a file holding 3.
  Game().port.SetU8(PortRecord::kInUse, 1);
  ReadPortRecord(5, "DAT");
  EXPECT_EQ(Game().port, PortRecord{});
}

TEST_F(GameFilesTest, MissingBaselineIsCreatedEmpty) {
  auto* faults = testing::RecordFailures();
  ReadShipRecord(4, "RLL");
  EXPECT_TRUE(faults->empty());
  ASSERT_TRUE(Exists("ZMSHIP.RLL"));
  // Asking for record 5 creates the file but does not lengthen it.
  EXPECT_EQ(Read("ZMSHIP.RLL").size(), 0u);
  EXPECT_EQ(Game().ship, ShipRecord{});
}

TEST_F(GameFilesTest, WritingBeyondTheEndLengthensTheFile) {
  Write("zmship.dat", Records(kShipRecordLength, 4, 'a'));
  Game().ship.SetU8(ShipRecord::kInUse, 1);
  // Entity 10 is record 11, hence a size of 11 records although only 4 existed.
  WriteShipRecord(10, "DAT");
  CloseAllFiles();
  EXPECT_EQ(Read("zmship.dat").size(), 11 * kShipRecordLength);
}

TEST_F(GameFilesTest, NegativeEntityFailsWith63AndKeepsTheBuffer) {
  auto* faults = testing::RecordFailures();
  Write("zmuser.dat", Records(kUserRecordLength, 2, 'a'));
  // The file holds only 'a' and 'b', so an 'x' that survives proves nothing was transferred.
  // Entity -1 works out to record 0, which is refused.
  Game().user.SetU8(0, 'x');
  ReadUserRecord(-1, "DAT");
  ASSERT_EQ(faults->size(), 1u);
  EXPECT_EQ((*faults)[0].code, kBadRecordNumber);
  EXPECT_EQ(Game().user.U8(0), 'x');
}

TEST_F(GameFilesTest, ReadThenWriteKeepsEveryByte) {
  std::string bytes = Records(kCorpRecordLength, 3, 'k');
  // Zero and 0xFF are planted inside record 2, the one entity 1 selects, to catch any handling of
  // the data as text.
  bytes[kCorpRecordLength + 17] = '\x00';
  bytes[kCorpRecordLength + 18] = '\xff';
  Write("ZMCORP.DAT", bytes);
  ReadCorpRecord(1, "DAT");
  WriteCorpRecord(1, "DAT");
  CloseAllFiles();
  EXPECT_EQ(Read("ZMCORP.DAT"), bytes);
}

TEST_F(GameFilesTest, PresenceCheckStopsAtTheFirstMissingFile) {
  auto* faults = testing::RecordFailures();
  // The port file is the one left out; the three names checked before it are present.
  for (const char* name : {"ZMCFIG.DAT", "ZMCORP.DAT", "ZMPLAN.DAT", "ZMSECT.DAT", "ZMSHIP.DAT",
                           "ZMUSER.DAT"}) {
    Write(name, "");
  }
  // A step other than 1010 is set so that its return after the check can be told apart from the
  // check's own.
  Step(101);
  CheckGameFilesPresent();
  ASSERT_FALSE(faults->empty());
  EXPECT_EQ((*faults)[0].code, kFileNotFound);
  EXPECT_EQ((*faults)[0].step, kCheckFilesStep);
  EXPECT_EQ(Runtime::Get().step(), 101);  // the caller's step again
  EXPECT_FALSE(ChannelIsOpen(kRecordChannel));
}

TEST_F(GameFilesTest, PresenceCheckPassesWhenAllSevenExist) {
  auto* faults = testing::RecordFailures();
  // The spellings differ in case from those the check uses, so passing also shows that names match
  // regardless of case.
  for (const char* name : {"zmcfig.dat", "ZMCORP.DAT", "ZMPLAN.DAT", "ZMPORT.DAT", "ZMSECT.DAT",
                           "ZMSHIP.DAT", "ZMUSER.DAT"}) {
    Write(name, "");
  }
  CheckGameFilesPresent();
  EXPECT_TRUE(faults->empty());
}

TEST_F(GameFilesTest, ChannelOneStaysOpenAfterARead) {
  auto* faults = testing::RecordFailures();
  ReadUserIO(1);
  EXPECT_TRUE(ChannelIsOpen(kRecordChannel));
  // Opens without closing first, which is why each record function begins with CloseFile.
  OpenFile("OTHER.DAT", kRecordChannel, FileMode::kRandom, 10);
  ASSERT_EQ(faults->size(), 1u);
  EXPECT_EQ((*faults)[0].code, kFileAlreadyOpen);
}

TEST_F(GameFilesTest, MissingConfigGivesZeroCountsAndAnEmptyFile) {
  ReadGameConfig();
  CloseAllFiles();
  EXPECT_TRUE(Exists("zmcfig.dat"));
  EXPECT_EQ(Read("zmcfig.dat").size(), 0u);
  EXPECT_EQ(SectorCount(), 0);
  EXPECT_EQ(UserCount(), 0);
}

TEST_F(GameFilesTest, CountsStandAtTheirOwnOffsets) {
  std::string config(kGameConfigRecordLength, '\0');
  // Two bytes replace two, so the record keeps its length. Every count gets a different value, so
  // a mixed-up offset shows.
  config.replace(GameConfigRecord::kSectorCount, 2, testing::I16Bytes(1000));
  // A nonzero filler byte would spoil a count read one byte off its place.
  config[126] = '\x7f';  // the unused byte between two counts
  config.replace(GameConfigRecord::kUserCount, 2, testing::I16Bytes(200));
  config.replace(GameConfigRecord::kShipCount, 2, testing::I16Bytes(300));
  config.replace(GameConfigRecord::kPortCount, 2, testing::I16Bytes(400));
  config.replace(GameConfigRecord::kPlanetCount, 2, testing::I16Bytes(500));
  Write("ZMCFIG.DAT", config);
  ReadGameConfig();
  EXPECT_EQ(SectorCount(), 1000);
  EXPECT_EQ(UserCount(), 200);
  EXPECT_EQ(ShipCount(), 300);
  EXPECT_EQ(PortCount(), 400);
  EXPECT_EQ(PlanetCount(), 500);
}

TEST(WordHelpersTest, WordsAndPascalTexts) {
  EXPECT_EQ(WordToNumber(std::string("\x01\x02", 2)), 0x0201);
  // All bits set must come out as -1, not 65535.
  EXPECT_EQ(WordToNumber(std::string("\xff\xff", 2)), -1);
  EXPECT_EQ(NumberToWord(0x0201), std::string("\x01\x02", 2));
  // The literal is split because a, b and c are hex digits and would otherwise join the \x03
  // escape. Length 3 takes "abc" and drops the rest.
  EXPECT_EQ(PascalToText(std::string("\x03" "abcdef")), "abc");
}

}  // namespace
}  // namespace kavro
