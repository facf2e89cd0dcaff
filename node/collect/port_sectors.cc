#include "node/collect/port_sectors.h"

#include <cstring>

#include "lib/gamedata/records.h"

namespace kavro::nodeup1 {

bool PortSectorIndex::Build(RecordWindow& sectors, int bound) {
  highest_.assign(kSlots, 0);
  for (int k = 1; k <= bound; ++k) {
    const uint8_t* record = sectors.Record(k + 1, kSectorRecordLength);
    if (record == nullptr) return false;
    int16_t port;
    std::memcpy(&port, record + SectorRecord::kPortNumber, sizeof port);
    highest_[port + kOffset] = k;
  }
  bound_ = bound;
  return true;
}

int PortSectorIndex::Lookup(float port) const {
  if (port < -kOffset || port > kOffset - 1 || port != static_cast<float>(static_cast<int>(port))) {
    return 0;
  }
  return highest_[static_cast<int>(port) + kOffset];
}

}  // namespace kavro::nodeup1
