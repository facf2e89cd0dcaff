#include "hub/apply/free_slots.h"

#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/number_text.h"
#include "lib/gamedata/records.h"
#include "platform/screen.h"

namespace kavro::hubup1 {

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
constexpr size_t kScanRunRecords = 512;  // records read at a time by the scan

// One kind's list: the game file, its record length, the bound and the byte
// whose 0 marks a free slot.
struct SlotKind {
  std::string_view list;
  std::string_view game_file;
  size_t record_length;
  float (*bound)();
  size_t free_byte;
};

float CorpBound() { return kCorpCount; }

// In the order the lists are written.
const SlotKind kSlotKinds[] = {
    {kCorpSlotList, "ZMCORP.DAT", kCorpRecordLength, CorpBound, CorpRecord::kInUse},
    {kUserSlotList, "zmuser.DAT", kUserRecordLength, UserCount, UserRecord::kInUse},
    {kPortSlotList, "zmport.DAT", kPortRecordLength, PortCount, PortRecord::kInUse},
    {kPlanetSlotList, "zmplan.DAT", kPlanetRecordLength, PlanetCount, PlanetRecord::kInUse},
    {kShipSlotList, "ZMSHIP.DAT", kShipRecordLength, ShipCount, ShipRecord::kInUse},
};

// Entities 1 to `bound` of the kind's live file in one pass: the file read
// front to back on channel 1 in runs of whole records (opened, and created
// empty when missing, as a record access would), each entity's free byte
// tested in memory. An entity beyond the file's end reads as zeros: free.
std::string FreeSlotLines(const SlotKind& kind) {
  std::string lines;
  const float bound = kind.bound();
  if (bound < 1) return lines;
  StepScope read(kStepRecordReads);
  CloseFile(kRecordChannel);
  const bool open = OpenFile(kind.game_file, kRecordChannel, FileMode::kBinary);
  std::string run;
  size_t run_first = 0;  // file offset of run[0]
  bool at_end = !open;
  for (float n = 1; n <= bound; n += 1) {
    const size_t at = static_cast<size_t>(RoundToRecordNumber(n)) * kind.record_length + kind.free_byte;
    while (!at_end && at >= run_first + run.size()) {
      run_first += run.size();
      if (!ReadBytes(kRecordChannel, kScanRunRecords * kind.record_length, run) || run.empty()) {
        at_end = true;
      }
    }
    const bool in_file = at >= run_first && at < run_first + run.size();
    if (!in_file || run[at - run_first] == 0) {
      lines += SingleItem(n);
      lines += "\r\n";
    }
  }
  return lines;
}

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
    WriteText(kSlotListChannel, FreeSlotLines(kind), false);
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

}  // namespace kavro::hubup1
