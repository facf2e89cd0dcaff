// The rule tables of the six kinds: for every field of a change record, what
// it does to the hub's game record, once for an existing entity and once for
// a new one placed into a free slot. Bytes no row names keep their value.
#ifndef KAVRO_HUB_APPLY_KIND_RULES_H_
#define KAVRO_HUB_APPLY_KIND_RULES_H_

#include <span>

#include "hub/apply/applier_rules.h"

namespace kavro {

// An existing user, split as its failures are numbered: the copies (step
// 210), the two marked bytes (211), the sums and the day number (214).
extern const std::span<const FieldRule> kUserUpdateCopies;
extern const std::span<const FieldRule> kUserUpdateMarks;
extern const std::span<const FieldRule> kUserUpdateSums;
extern const std::span<const FieldRule> kUserNewRules;

extern const std::span<const FieldRule> kShipUpdateRules;
extern const std::span<const FieldRule> kShipNewRules;

// A sector: the rules applied before ForcesRule, and after MinesRule.
extern const std::span<const FieldRule> kSectorRulesBeforeForces;
extern const std::span<const FieldRule> kSectorRulesAfterMines;

extern const std::span<const FieldRule> kPortUpdateRules;
extern const std::span<const FieldRule> kPortNewRules;

extern const std::span<const FieldRule> kPlanetUpdateRules;
extern const std::span<const FieldRule> kPlanetNewRules;

extern const std::span<const FieldRule> kCorpUpdateRules;
extern const std::span<const FieldRule> kCorpNewRules;

}  // namespace kavro

#endif  // KAVRO_HUB_APPLY_KIND_RULES_H_
