#include "hub/apply/apply_change_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "hub/apply/change_layout.h"
#include "hub/apply/free_slots.h"
#include "hub/apply/kind_rules.h"
#include "hub/apply/news_lines.h"
#include "hub/apply/sector_merge.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/number_text.h"
#include "platform/screen.h"

namespace kavro {

namespace {

constexpr size_t kLongestChange = kPlanetChangeLength;
using ChangeBuffer = std::array<uint8_t, kLongestChange>;

int16_t ChangeI16(const ChangeBuffer& change, size_t at) {
  int16_t v;
  std::memcpy(&v, change.data() + at, sizeof v);
  return v;
}

void ShowCounter(float i) {
  Screen::Get().Locate(1, 1);
  Screen::Get().Print(SingleItem(i), true);
}

// How many whole records of `length` bytes the open change file holds.
int64_t WholeRecords(size_t length) {
  return FileLength(kChangeFileChannel) / static_cast<int64_t>(length);
}

// What differs between the kinds that take free slots.
struct SlotKind {
  std::string_view change_file;
  size_t change_length;
  std::string_view slot_list;
  float ChangeCounts::*count;
  int step;
  size_t name_width;  // the change record's name field
  std::string (*no_slot_line)(std::string_view name);
  bool shows_slot;    // users print each slot number read
  void (*update)(float n, const ChangeBuffer& change);
  void (*create)(float slot, const ChangeBuffer& change);
};

void UpdatePort(float n, const ChangeBuffer& change) {
  ReadUnderStep(ReadPortRecord, n);
  ApplyFieldRules(kPortUpdateRules, change.data(), Game().port.bytes.data());
  WriteUnderStep(WritePortRecord, n);
}

void CreatePort(float slot, const ChangeBuffer& change) {
  ReadUnderStep(ReadPortRecord, slot);
  ApplyFieldRules(kPortNewRules, change.data(), Game().port.bytes.data());
  WriteUnderStep(WritePortRecord, slot);
  // The port stands in the sector the node reported; sector 0 is none.
  const int16_t sector = ChangeI16(change, port_change::kSectorNumber);
  if (sector == 0) return;
  ReadUnderStep(ReadSectorRecord, sector);
  Game().sector.SetI16(SectorRecord::kPortNumber, static_cast<int16_t>(slot));
  WriteUnderStep(WriteSectorRecord, sector);
}

void UpdatePlanet(float n, const ChangeBuffer& change) {
  ReadUnderStep(ReadPlanetRecord, n);
  ApplyFieldRules(kPlanetUpdateRules, change.data(), Game().planet.bytes.data());
  WriteUnderStep(WritePlanetRecord, n);
}

void CreatePlanet(float slot, const ChangeBuffer& change) {
  ReadUnderStep(ReadPlanetRecord, slot);
  ApplyFieldRules(kPlanetNewRules, change.data(), Game().planet.bytes.data());
  Screen::Get().Print(WholeItem(ChangeI16(change, planet_change::kShownFirst)), true);
  Screen::Get().Print(WholeItem(ChangeI16(change, planet_change::kShownSecond)), true);
  WriteUnderStep(WritePlanetRecord, slot);
}

void UpdateCorp(float n, const ChangeBuffer& change) {
  ReadUnderStep(ReadCorpRecord, n);
  ApplyFieldRules(kCorpUpdateRules, change.data(), Game().corp.bytes.data());
  WriteUnderStep(WriteCorpRecord, n);
}

void CreateCorp(float slot, const ChangeBuffer& change) {
  ReadUnderStep(ReadCorpRecord, slot);
  ApplyFieldRules(kCorpNewRules, change.data(), Game().corp.bytes.data());
  WriteUnderStep(WriteCorpRecord, slot);
}

void UpdateUser(float n, const ChangeBuffer& change) {
  uint8_t* host = Game().user.bytes.data();
  Step(kStepUserCopies);
  ReadUnderStep(ReadUserRecord, n);
  ApplyFieldRules(kUserUpdateCopies, change.data(), host);
  Step(kStepUserMarks);
  ApplyFieldRules(kUserUpdateMarks, change.data(), host);
  Step(kStepUserSums);
  ApplyFieldRules(kUserUpdateSums, change.data(), host);
  WriteUnderStep(WriteUserRecord, n);
  Step(kStepUserNext);
}

void CreateUser(float slot, const ChangeBuffer& change) {
  ReadUnderStep(ReadUserRecord, slot);
  ApplyFieldRules(kUserNewRules, change.data(), Game().user.bytes.data());
  WriteUnderStep(WriteUserRecord, slot);
}

void UpdateShip(float n, const ChangeBuffer& change) {
  ReadUnderStep(ReadShipRecord, n);
  ApplyFieldRules(kShipUpdateRules, change.data(), Game().ship.bytes.data());
  WriteUnderStep(WriteShipRecord, n);
}

void CreateShip(float slot, const ChangeBuffer& change) {
  ReadUnderStep(ReadShipRecord, slot);
  ApplyFieldRules(kShipNewRules, change.data(), Game().ship.bytes.data());
  WriteUnderStep(WriteShipRecord, slot);
}

const SlotKind kPortKind{kPortChangeFile, kPortChangeLength, kPortSlotList, &ChangeCounts::port,
                         kStepApplyHead, port_change::kNameWidth, PortNoSlotLine, false,
                         UpdatePort, CreatePort};
const SlotKind kPlanetKind{kPlanetChangeFile, kPlanetChangeLength, kPlanetSlotList,
                           &ChangeCounts::planet, kStepPlanetBlock, planet_change::kNameWidth,
                           PlanetNoSlotLine, false, UpdatePlanet, CreatePlanet};
const SlotKind kCorpKind{kCorpChangeFile, kCorpChangeLength, kCorpSlotList, &ChangeCounts::corp,
                         kStepCorpBlock, corp_change::kNameWidth, CorpNoSlotLine, false,
                         UpdateCorp, CreateCorp};
const SlotKind kUserKind{kUserChangeFile, kUserChangeLength, kUserSlotList, &ChangeCounts::user,
                         kStepUserBlock, user_change::kNameWidth, UserNoSlotLine, true,
                         UpdateUser, CreateUser};
const SlotKind kShipKind{kShipChangeFile, kShipChangeLength, kShipSlotList, &ChangeCounts::ship,
                         kStepShipBlock, ship_change::kNameWidth, ShipNoSlotLine, false,
                         UpdateShip, CreateShip};

// The frame shared by the five kinds that take free slots.
void ApplyWithFreeSlots(const SlotKind& kind) {
  StepScope scope(kind.step);
  float slot = 0;
  CloseFile(kSlotListChannel);
  OpenFile(kind.slot_list, kSlotListChannel, FileMode::kInput);
  CloseFile(kChangeFileChannel);
  OpenFile(kind.change_file, kChangeFileChannel, FileMode::kRandom,
           static_cast<int>(kind.change_length));
  const int64_t whole_records = WholeRecords(kind.change_length);
  const float count = Counts().*kind.count;
  ChangeBuffer change{};
  for (float i = 1; i <= count; i += 1) {
    Step(kind.step);
    if (i > whole_records) break;
    ShowCounter(i);
    if (slot == kEndOfSlots) continue;
    GetRecord(kChangeFileChannel, static_cast<int64_t>(i), change.data(), kind.change_length);
    const int16_t number = ChangeI16(change, kChangeRecordNumber);
    if (number == kNewRecordNumber) {
      ReadNumber(kSlotListChannel, slot);
      if (kind.shows_slot) Screen::Get().Print(SingleItem(slot), true);
      if (slot == kEndOfSlots) {
        const std::string line =
            kind.no_slot_line(NameField(change.data() + kChangeName, kind.name_width));
        OpenDailyLogAndWrite(&line);
        continue;
      }
      kind.create(slot, change);
    } else if (number > 0) {
      kind.update(number, change);
    }
  }
}

void ApplySectors() {
  StepScope scope(kStepSectorBlock);
  CloseFile(kChangeFileChannel);
  OpenFile(kSectorChangeFile, kChangeFileChannel, FileMode::kRandom,
           static_cast<int>(kSectorChangeLength));
  const int64_t whole_records = WholeRecords(kSectorChangeLength);
  const float count = Counts().sector;
  ChangeBuffer change{};
  for (float i = 1; i <= count; i += 1) {
    Step(kStepSectorBlock);
    if (i > whole_records) break;
    ShowCounter(i);
    GetRecord(kChangeFileChannel, static_cast<int64_t>(i), change.data(), kSectorChangeLength);
    const int16_t sector = ChangeI16(change, kChangeRecordNumber);
    if (sector == 0) continue;  // record 1 of the sector file holds no sector
    ReadUnderStep(ReadSectorRecord, sector);
    SectorRecord& hub = Game().sector;
    ApplyFieldRules(kSectorRulesBeforeForces, change.data(), hub.bytes.data());
    ForcesRule(change.data(), hub, sector);
    MinesRule(change.data(), hub, sector);
    ApplyFieldRules(kSectorRulesAfterMines, change.data(), hub.bytes.data());
    WriteUnderStep(WriteSectorRecord, sector);
  }
}

}  // namespace

void ApplyChangeFile(std::string& file_name) {
  StepScope scope(kStepApplyHead);
  std::transform(file_name.begin(), file_name.end(), file_name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (file_name == kPortChangeFile) {
    ApplyWithFreeSlots(kPortKind);
  } else if (file_name == kSectorChangeFile) {
    ApplySectors();
  } else if (file_name == kPlanetChangeFile) {
    ApplyWithFreeSlots(kPlanetKind);
  } else if (file_name == kCorpChangeFile) {
    ApplyWithFreeSlots(kCorpKind);
  } else if (file_name == kUserChangeFile) {
    ApplyWithFreeSlots(kUserKind);
  } else if (file_name == kShipChangeFile) {
    ApplyWithFreeSlots(kShipKind);
  }
}

}  // namespace kavro
