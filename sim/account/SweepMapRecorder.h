// The sweep the report's map shows: the first that led to a boost, else the first that
// listed an actor, else the first. Its 180 samples, and where every actor near the
// player stood during it.
#pragma once

#include "sim/account/Account.h"
#include "sim/account/Cast.h"
#include "sim/account/PassRules.h"

#include <cstdint>
#include <vector>

namespace sim {

class SweepMapRecorder {
  public:
    // Whether a sweep could still replace the map's.
    bool Wanted() const { return priority_ < 3; }
    void OnSample(float x, float y, uint32_t found);
    // Takes a wait inside a pass that swept: it keeps the world as it stood during the
    // sweep, before time moves on.
    void OnSweepWait(const Cast& cast, uint32_t playerHandle);
    // The pass ends; a sweep that outranks the map's becomes the map, with what became
    // of each listing (the cast names the actors a verdict refers to).
    void EndPass(bool swept, uint64_t pass, double startMs, uint32_t playerHandle,
                 const std::vector<uint32_t>& listed, const std::vector<ListingOutcome>& outcomes,
                 const std::vector<uint32_t>& boosted, const Cast& cast, SweepMap& map);
    bool SnapshotTaken() const { return snapshotTaken_; }

  private:
    int priority_ = 0;
    std::vector<MapSample> samples_;
    bool snapshotTaken_ = false;
    std::vector<MapActor> snapshot_;
    uint64_t beyond_ = 0;
    float playerX_ = 0, playerY_ = 0;
};

} // namespace sim
