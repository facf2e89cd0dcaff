#include "hub/apply/apply_change_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "hub/apply/applier_rules.h"
#include "hub/apply/free_slots.h"
#include "hub/apply/news_lines.h"
#include "hub/apply/sector_merge.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/number_text.h"
#include "platform/screen.h"

namespace kavro::hubup1 {

namespace {

// One buffer size serves every kind. A kind with longer records must raise it, or
// ChangeRecords::Get would copy past the buffer's end.
constexpr size_t kLongestChange = kPlanetChangeLength;
constexpr int kChangeBytesChannel = 4;  // the one-pass read of a change file
using ChangeBuffer = std::array<uint8_t, kLongestChange>;

int16_t ChangeI16(const ChangeBuffer& change, size_t at) {
  int16_t v;
  std::memcpy(&v, change.data() + at, sizeof v);
  return v;
}

// What each block applies, picked from the kinds' tables.
constexpr auto kUserCopies = UpdateRows<change_tables::kUser, Phase::kMain>();
constexpr auto kUserMarks = UpdateRows<change_tables::kUser, Phase::kMarks>();
constexpr auto kUserSums = UpdateRows<change_tables::kUser, Phase::kSums>();
constexpr auto kUserCreate = CreateRows<change_tables::kUser>();
constexpr auto kShipUpdate = UpdateRows<change_tables::kShip, Phase::kMain>();
constexpr auto kShipCreate = CreateRows<change_tables::kShip>();
constexpr auto kSectorBeforeMerge = UpdateRows<change_tables::kSector, Phase::kMain>();
constexpr auto kSectorAfterMerge = UpdateRows<change_tables::kSector, Phase::kAfterMerge>();
constexpr auto kPortUpdate = UpdateRows<change_tables::kPort, Phase::kMain>();
constexpr auto kPortCreate = CreateRows<change_tables::kPort>();
constexpr auto kPlanetUpdate = UpdateRows<change_tables::kPlanet, Phase::kMain>();
constexpr auto kPlanetCreate = CreateRows<change_tables::kPlanet>();
constexpr auto kCorpUpdate = UpdateRows<change_tables::kCorp, Phase::kMain>();
constexpr auto kCorpCreate = CreateRows<change_tables::kCorp>();

void ShowCounter(float i) {
  // Going back to the corner makes each number overwrite the one before, and whatever a block
  // prints next lands on the rows below.
  Screen::Get().Locate(1, 1);
  Screen::Get().Print(SingleItem(i), true);
}

// The change file's whole records, read in one pass when a block starts. The
// file is also open on channel 3 for record access, where the block leaves it.
class ChangeRecords {
 public:
  ChangeRecords(std::string_view file_name, size_t length) : length_(length) {
    // An earlier block leaves this channel open, so it is closed before being opened for the new
    // file and record length.
    CloseFile(kChangeFileChannel);
    OpenFile(file_name, kChangeFileChannel, FileMode::kRandom, static_cast<int>(length));
    CloseFile(kChangeBytesChannel);
    // If the open fails, bytes_ stays empty and Holds refuses even record 1.
    if (OpenFile(file_name, kChangeBytesChannel, FileMode::kBinary)) {
      ReadBytes(kChangeBytesChannel, static_cast<size_t>(FileLength(kChangeBytesChannel)), bytes_);
    }
    CloseFile(kChangeBytesChannel);
  }
  // Positions past the last whole record are not in the file.
  bool Holds(float i) const { return i <= static_cast<float>(bytes_.size() / length_); }
  // Positions count from 1, so record 1 starts at byte 0. Call it only after Holds(i) has said
  // yes, as the copy does no check of its own.
  void Get(float i, ChangeBuffer& change) const {
    std::memcpy(change.data(), bytes_.data() + (static_cast<size_t>(i) - 1) * length_, length_);
  }

 private:
  // Divides the file size in Holds, so it must not be 0.
  size_t length_;
  // The whole file, with any partial record at its end. The integer division in Holds drops that
  // tail: 150 bytes of 100-byte records hold one record.
  std::string bytes_;
};

// What differs between the kinds that take free slots.
struct SlotKind {
  std::string_view change_file;
  size_t change_length;
  std::string_view slot_list;
  // A pointer to the member, so the count is looked up when the block runs and not when the
  // constant is built.
  float ChangeCounts::*count;
  int step;
  size_t name_width;  // the change record's name field
  // Builds the news line for an entity that found the slot list used up.
  std::string (*no_slot_line)(std::string_view name);
  bool shows_slot;    // users print each slot number read
  // Takes the record number that the change itself names.
  void (*update)(float n, const ChangeBuffer& change);
  // Takes the number just read from the slot list.
  void (*create)(float slot, const ChangeBuffer& change);
};

void UpdatePort(float n, const ChangeBuffer& change) {
  ReadUnderStep(ReadPortRecord, n);
  ApplyUpdate(kPortUpdate, change.data(), Game().port.bytes.data());
  WriteUnderStep(WritePortRecord, n);
}

void CreatePort(float slot, const ChangeBuffer& change) {
  ReadUnderStep(ReadPortRecord, slot);
  ApplyCreate(kPortCreate, change.data(), Game().port.bytes.data());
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
  ApplyUpdate(kPlanetUpdate, change.data(), Game().planet.bytes.data());
  WriteUnderStep(WritePlanetRecord, n);
}

void CreatePlanet(float slot, const ChangeBuffer& change) {
  ReadUnderStep(ReadPlanetRecord, slot);
  ApplyCreate(kPlanetCreate, change.data(), Game().planet.bytes.data());
  Screen::Get().Print(WholeItem(ChangeI16(change, planet_change::kShownFirst)), true);
  Screen::Get().Print(WholeItem(ChangeI16(change, planet_change::kShownSecond)), true);
  WriteUnderStep(WritePlanetRecord, slot);
}

void UpdateCorp(float n, const ChangeBuffer& change) {
  ReadUnderStep(ReadCorpRecord, n);
  ApplyUpdate(kCorpUpdate, change.data(), Game().corp.bytes.data());
  WriteUnderStep(WriteCorpRecord, n);
}

void CreateCorp(float slot, const ChangeBuffer& change) {
  ReadUnderStep(ReadCorpRecord, slot);
  ApplyCreate(kCorpCreate, change.data(), Game().corp.bytes.data());
  WriteUnderStep(WriteCorpRecord, slot);
}

void UpdateUser(float n, const ChangeBuffer& change) {
  uint8_t* host = Game().user.bytes.data();
  Step(kStepUserCopies);
  ReadUnderStep(ReadUserRecord, n);
  ApplyUpdate(kUserCopies, change.data(), host);
  Step(kStepUserMarks);
  ApplyUpdate(kUserMarks, change.data(), host);
  Step(kStepUserSums);
  ApplyUpdate(kUserSums, change.data(), host);
  WriteUnderStep(WriteUserRecord, n);
  Step(kStepUserNext);
}

void CreateUser(float slot, const ChangeBuffer& change) {
  ReadUnderStep(ReadUserRecord, slot);
  ApplyCreate(kUserCreate, change.data(), Game().user.bytes.data());
  WriteUnderStep(WriteUserRecord, slot);
}

void UpdateShip(float n, const ChangeBuffer& change) {
  ReadUnderStep(ReadShipRecord, n);
  ApplyUpdate(kShipUpdate, change.data(), Game().ship.bytes.data());
  WriteUnderStep(WriteShipRecord, n);
}

void CreateShip(float slot, const ChangeBuffer& change) {
  ReadUnderStep(ReadShipRecord, slot);
  ApplyCreate(kShipCreate, change.data(), Game().ship.bytes.data());
  WriteUnderStep(WriteShipRecord, slot);
}

// The values are positional and must follow the order of SlotKind's fields. Ports have no step of
// their own and run under the head's.
const SlotKind kPortKind{kPortChangeFile, kPortChangeLength, kPortSlotList, &ChangeCounts::port,
                         kStepApplyHead, port_change::kNameWidth, PortNoSlotLine, false,
                         UpdatePort, CreatePort};
const SlotKind kPlanetKind{kPlanetChangeFile, kPlanetChangeLength, kPlanetSlotList,
                           &ChangeCounts::planet, kStepPlanetBlock, planet_change::kNameWidth,
                           PlanetNoSlotLine, false, UpdatePlanet, CreatePlanet};
const SlotKind kCorpKind{kCorpChangeFile, kCorpChangeLength, kCorpSlotList, &ChangeCounts::corp,
                         kStepCorpBlock, corp_change::kNameWidth, CorpNoSlotLine, false,
                         UpdateCorp, CreateCorp};
// The one kind that prints the slot numbers it reads.
const SlotKind kUserKind{kUserChangeFile, kUserChangeLength, kUserSlotList, &ChangeCounts::user,
                         kStepUserBlock, user_change::kNameWidth, UserNoSlotLine, true,
                         UpdateUser, CreateUser};
const SlotKind kShipKind{kShipChangeFile, kShipChangeLength, kShipSlotList, &ChangeCounts::ship,
                         kStepShipBlock, ship_change::kNameWidth, ShipNoSlotLine, false,
                         UpdateShip, CreateShip};

// The frame shared by the five kinds that take free slots.
void ApplyWithFreeSlots(const SlotKind& kind) {
  StepScope scope(kind.step);
  // Lives across records: once it holds kEndOfSlots it stays there and stops the rest of the file.
  float slot = 0;
  CloseFile(kSlotListChannel);
  // The list is opened even if no record turns out to need a slot, so it has to exist for updates
  // too.
  OpenFile(kind.slot_list, kSlotListChannel, FileMode::kInput);
  const ChangeRecords records(kind.change_file, kind.change_length);
  const float count = Counts().*kind.count;
  ChangeBuffer change{};
  for (float i = 1; i <= count; i += 1) {
    // Set again for each record because an update may leave another step in force, as UpdateUser
    // does.
    Step(kind.step);
    if (!records.Holds(i)) break;
    ShowCounter(i);
    // Comes after the counter, so records passed over still count on the screen. Updates are
    // passed over as well as new entities.
    if (slot == kEndOfSlots) continue;
    records.Get(i, change);
    const int16_t number = ChangeI16(change, kChangeRecordNumber);
    // A new record takes a slot and a positive number is an update. Any other number, such as -3,
    // does nothing and uses up no slot.
    if (number == kNewRecordNumber) {
      ReadNumber(kSlotListChannel, slot);
      if (kind.shows_slot) Screen::Get().Print(SingleItem(slot), true);
      // The record that meets the end of the list is the one named in the news. Later ones stop at
      // the check above, which keeps it to a single line.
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
  const ChangeRecords records(kSectorChangeFile, kSectorChangeLength);
  const float count = Counts().sector;
  ChangeBuffer change{};
  for (float i = 1; i <= count; i += 1) {
    Step(kStepSectorBlock);
    if (!records.Holds(i)) break;
    ShowCounter(i);
    records.Get(i, change);
    const int16_t sector = ChangeI16(change, kChangeRecordNumber);
    if (sector == 0) continue;  // record 1 of the sector file holds no sector
    ReadUnderStep(ReadSectorRecord, sector);
    SectorRecord& hub = Game().sector;
    ApplyUpdate(kSectorBeforeMerge, change.data(), hub.bytes.data());
    ForcesRule(change.data(), hub, sector);
    MinesRule(change.data(), hub, sector);
    ApplyUpdate(kSectorAfterMerge, change.data(), hub.bytes.data());
    WriteUnderStep(WriteSectorRecord, sector);
  }
}

}  // namespace

void ApplyChangeFile(std::string& file_name) {
  StepScope scope(kStepApplyHead);
  // The caller's own string changes. The lambda takes unsigned char because toupper is undefined
  // for negative char values.
  std::transform(file_name.begin(), file_name.end(), file_name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The file name constants are upper case, so a plain comparison is enough after the conversion
  // above.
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

}  // namespace kavro::hubup1
