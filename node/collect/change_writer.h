// Encoding one changed entity as a change record and appending it to its
// change file (ZMUSER.WHT ... ZMCORP.WHT).
#ifndef KAVRO_NODE_COLLECT_CHANGE_WRITER_H_
#define KAVRO_NODE_COLLECT_CHANGE_WRITER_H_

#include <cstdint>
#include <string>

#include "lib/gamedata/record_bytes.h"
#include "lib/gamedata/records.h"
#include "node/collect/change_kinds.h"

namespace kavro::nodeup1 {

// One change-record buffer per kind, all zero when the program starts
// (held in Nodeup1State, nodeup1_state.h).
struct ChangeBuffers {
  RecordBytes<kUserChangeLength> user;
  RecordBytes<kShipChangeLength> ship;
  RecordBytes<kSectorChangeLength> sector;
  RecordBytes<kPortChangeLength> port;
  RecordBytes<kPlanetChangeLength> planet;
  RecordBytes<kCorpChangeLength> corp;
};
uint8_t* ChangeBuffer(ChangeKind kind);

// True when a compared field of the live record differs from the baseline
// (texts byte for byte, bytes as bytes, numbers by value).
bool EntityChanged(const ChangeKindInfo& info, const uint8_t* live, const uint8_t* baseline);

// RecordNumber for entity n: n, or 0 by the kind's rule. n must fit an
// int16 (code 6, Overflow, otherwise).
bool RecordNumberFor(const ChangeKindInfo& info, float n, const uint8_t* baseline, int16_t& number);

// Fills `out` (the kind's change-record length) from the live and baseline
// records: every field of the kind's table but the port's sector, which
// WriteChangeRecord finds; RecordNumber is not in the table.
void EncodeFields(const ChangeKindInfo& info, const uint8_t* live, const uint8_t* baseline, uint8_t* out);

// The kind whose change file `file_name` names, compared exactly after the
// caller upper-cased it; nullptr when none.
const ChangeKindInfo* KindForChangeFile(const std::string& file_name);

// Upper-cases file_name, encodes entity n of the kind it names from its live
// and baseline records and appends the record to the change file as record
// number "count + 1", raising the kind's change count. A name that names no
// kind writes nothing. Channel 1 is closed afterwards in every case.
void WriteChangeRecord(std::string& file_name, float n);

// The highest-numbered sector 1..SectorCount whose live PortNumber is `port`;
// `sector` keeps its value when none is.
void FindPortSector(float port, float& sector);

// Blanks the port change buffer but for RecordNumber, +103 and +105.
void ClearPortChange();

// The change count of a kind (Counts(), Rlength.DAT order).
float& ChangeCount(ChangeKind kind);

// While a batch is open for a kind, WriteChangeRecord counts that kind's
// records at once but holds their bytes back; FlushChangeBatch writes them
// to the change file in one go and closes the batch. The scan opens one per
// pass: a failure before the flush restarts step 104, which empties the
// change files anyway.
struct ChangeBatch {
  const ChangeKindInfo* info = nullptr;
  int64_t first_record = 0;
  std::string pending;
};
void BeginChangeBatch(ChangeKind kind);
void FlushChangeBatch();

}  // namespace kavro::nodeup1

#endif  // KAVRO_NODE_COLLECT_CHANGE_WRITER_H_
