// Each actor's timeline for the report: when the sweep listed it, the health the
// plugin read, its skills boost by boost; and at the end the few actors worth drawing.
#pragma once

#include "sim/account/Account.h"
#include "sim/account/Cast.h"

#include <cstdint>
#include <map>
#include <unordered_set>

namespace sim {

class Timelines {
  public:
    explicit Timelines(const Cast& cast) : cast_(cast) {}
    // Health reads count once per actor and pass.
    void NewPass() { healthSeen_.clear(); }
    void OnListed(uint32_t handle, double timeMs);
    void OnHealthRead(uint32_t handle, double timeMs, float health);
    void OnBoost(const BoostRecord& boost);
    // Chooses the timelines to draw: the boosted first, then the listed, most listings
    // first; with room left, the named actors never listed, in the scenario's order.
    void Choose(uint32_t playerHandle, Account& account);

  private:
    ActorTimeline& For(uint32_t handle);

    const Cast& cast_;
    std::map<uint32_t, ActorTimeline> byHandle_; // actors listed or boosted
    std::unordered_set<uint32_t> healthSeen_;
};

} // namespace sim
