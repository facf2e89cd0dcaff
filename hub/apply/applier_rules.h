// The applier rules: how one field of a change record changes the field of
// the hub's game record that it stands for. Each kind's table
// (lib/gamedata/change_records.h) gives every row a rule for an existing
// entity and one for a new entity in a free slot; a game byte that no row
// names keeps what the hub's record held.
#ifndef KAVRO_HUB_APPLY_APPLIER_RULES_H_
#define KAVRO_HUB_APPLY_APPLIER_RULES_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <span>

#include "lib/gamedata/change_records.h"

namespace kavro::hubup1 {

// The one-byte counter plus amount, held to 0..250, rounded half to even.
uint8_t AddToCharCounter(float amount, uint8_t counter);

// Applies `rule` to the row's host field. A kByteOfValue value outside
// 0..255 raises code 5 under the step in force; when that failure is
// skipped the host keeps its byte. kMerged and kPlacement do nothing here:
// the sector merge and the port block do that work.
void ApplyField(const ChangeField& field, ApplyRule rule, const uint8_t* change, uint8_t* host);

// True for a rule that changes the host record here.
constexpr bool Acts(ApplyRule rule) {
  return rule != ApplyRule::kIgnored && rule != ApplyRule::kMerged && rule != ApplyRule::kPlacement;
}

// The rows of a kind's table (change_tables::kUser ...) that act on an
// existing entity in `kPhase`, or on a new entity: picked at compile time,
// in table order, so that the applier walks only rows that do something.
template <const auto& kTable, Phase kPhase>
constexpr auto UpdateRows() {
  constexpr auto kKeep = [](const ChangeField& f) { return f.phase == kPhase && Acts(f.update); };
  std::array<ChangeField, std::count_if(std::begin(kTable), std::end(kTable), kKeep)> rows{};
  std::copy_if(std::begin(kTable), std::end(kTable), rows.begin(), kKeep);
  return rows;
}
template <const auto& kTable>
constexpr auto CreateRows() {
  constexpr auto kKeep = [](const ChangeField& f) { return Acts(f.create); };
  std::array<ChangeField, std::count_if(std::begin(kTable), std::end(kTable), kKeep)> rows{};
  std::copy_if(std::begin(kTable), std::end(kTable), rows.begin(), kKeep);
  return rows;
}

// Applies every row's rule for an existing entity, or for a new one.
void ApplyUpdate(std::span<const ChangeField> rows, const uint8_t* change, uint8_t* host);
void ApplyCreate(std::span<const ChangeField> rows, const uint8_t* change, uint8_t* host);

}  // namespace kavro::hubup1

#endif  // KAVRO_HUB_APPLY_APPLIER_RULES_H_
