// Port number -> the highest-numbered sector whose live PortNumber names
// it, from one pass over the live sector file; the port block builds it at
// the first port that needs it instead of reading every sector per port.
#ifndef KAVRO_NODE_COLLECT_PORT_SECTORS_H_
#define KAVRO_NODE_COLLECT_PORT_SECTORS_H_

#include <cstdint>
#include <vector>

#include "node/collect/record_window.h"

namespace kavro::nodeup1 {

class PortSectorIndex {
 public:
  // Sectors 1..bound of `sectors`; false when a read failed and was skipped.
  bool Build(RecordWindow& sectors, int bound);
  bool built_for(int bound) const { return !highest_.empty() && bound_ == bound; }
  // 0 when no sector names the port.
  int Lookup(float port) const;

 private:
  static constexpr int kOffset = 32768;  // PortNumber is an int16
  static constexpr int kSlots = 65536;
  std::vector<int32_t> highest_;
  int bound_ = 0;
};

}  // namespace kavro::nodeup1

#endif  // KAVRO_NODE_COLLECT_PORT_SECTORS_H_
