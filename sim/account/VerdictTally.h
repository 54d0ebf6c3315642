// Each listed actor's verdicts over the run, counted as the passes end; at the end the
// account's list of them, bounded however many actors the sweep listed.
#pragma once

#include "sim/account/Account.h"
#include "sim/account/Cast.h"
#include "sim/account/PassRules.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace sim {

class VerdictTally {
  public:
    // The account lists this many actors in full and counts the rest.
    static constexpr size_t ActorsKept = 1000;

    void OnOutcome(const ListingOutcome& outcome);
    // Fills the account's listedActors, listedActorsLeftOut and leftOutCounts.
    void Finish(const Cast& cast, Account& account) const;

  private:
    // A verdict's latest case, kept small: a crowd may list many actors.
    struct Case {
        double timeMs = 0, otherMs = 0;
        float health = 0, otherHealth = 0;
        uint32_t other = 0;
    };
    struct Tally {
        double firstListedMs = 0, lastListedMs = 0;
        std::array<uint32_t, VerdictCount> counts{};
        float outsideLow = 0, outsideHigh = 0;
        std::array<Case, VerdictCount> latest{};
    };

    std::unordered_map<uint32_t, Tally> byActor_;
};

} // namespace sim
