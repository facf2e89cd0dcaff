#include "hub/apply/free_slots.h"

#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/records.h"
#include "platform/screen.h"

namespace kavro {

namespace {

constexpr std::string_view kTitle = "KAVRO hub update: applying a node's changes";
constexpr std::string_view kScanLabel = " Looking for Unused Records.";
constexpr std::string_view kCountsLabel = " Loading lengths of all files.";
constexpr int kScanRow = 2;
constexpr int kCountsRow = 3;
constexpr int kBlinkingRed = 20;
constexpr int kRed = 4;
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;
constexpr int kChangeCountChannel = 1;

struct SlotKind {
  std::string_view list;
  RecordAccess read;
  float (*bound)();
  bool (*free)();
};

float CorpBound() { return kCorpCount; }
bool CorpFree() { return Game().corp.U8(CorpRecord::kInUse) == 0; }
bool UserFree() { return Game().user.U8(UserRecord::kInUse) == 0; }
bool PortFree() { return Game().port.U8(PortRecord::kInUse) == 0; }
bool PlanetFree() { return Game().planet.U8(PlanetRecord::kInUse) == 0; }
bool ShipFree() { return Game().ship.U8(ShipRecord::kInUse) == 0; }

// In the order the lists are written.
const SlotKind kSlotKinds[] = {
    {kCorpSlotList, ReadCorpRecord, CorpBound, CorpFree},
    {kUserSlotList, ReadUserRecord, UserCount, UserFree},
    {kPortSlotList, ReadPortRecord, PortCount, PortFree},
    {kPlanetSlotList, ReadPlanetRecord, PlanetCount, PlanetFree},
    {kShipSlotList, ReadShipRecord, ShipCount, ShipFree},
};

void StatusBlock(int row, int colour) {
  Screen& screen = Screen::Get();
  screen.Color(colour, kBlack);
  screen.Locate(row, 1);
  screen.Print(std::string(1, static_cast<char>(kBlockCharacter)), false);
  screen.Color(kLightGrey, kBlack);
}

}  // namespace

void ReadUnderStep(RecordAccess read, float n) {
  StepScope scope(kStepRecordReads);
  read(n, kLiveExtension);
}

void WriteUnderStep(RecordAccess write, float n) {
  StepScope scope(kStepRecordWrites);
  write(n, kLiveExtension);
}

void ScanUnusedRecords() {
  StepScope scope(kStepScanStatements);
  Screen& screen = Screen::Get();
  screen.Clear();
  screen.Print(kTitle, true);
  StatusBlock(kScanRow, kBlinkingRed);
  screen.Print(kScanLabel, true);
  CloseFile(kRecordChannel);
  CloseFile(kSlotListChannel);
  for (const SlotKind& kind : kSlotKinds) {
    OpenFile(kind.list, kSlotListChannel, FileMode::kOutput);
    const float bound = kind.bound();
    for (float n = 1; n <= bound; n += 1) {
      ReadUnderStep(kind.read, n);
      if (kind.free()) WriteNumber(kSlotListChannel, n);
    }
    WriteText(kSlotListChannel, kListEnd);
    CloseFile(kRecordChannel);
    CloseFile(kSlotListChannel);
  }
  StatusBlock(kScanRow, kRed);
  screen.Locate(kCountsRow, 1);
}

void LoadChangeCounts() {
  StepScope scope(kStepRecordReads);
  Screen& screen = Screen::Get();
  StatusBlock(kCountsRow, kBlinkingRed);
  screen.Print(kCountsLabel, true);
  CloseFile(kChangeCountChannel);
  OpenFile(kChangeCountFileName, kChangeCountChannel, FileMode::kInput);
  ChangeCounts& counts = Counts();
  for (float* count : {&counts.user, &counts.corp, &counts.planet, &counts.port, &counts.sector,
                       &counts.ship}) {
    ReadNumber(kChangeCountChannel, *count);
  }
  CloseFile(kChangeCountChannel);
  StatusBlock(kCountsRow, kRed);
}

}  // namespace kavro
