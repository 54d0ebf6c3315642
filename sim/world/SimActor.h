// An actor of the simulated game, as the world holds it.
#pragma once

#include "sim/events/Values.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace sim {

struct SimActor {
    std::string name;
    uint32_t formId = 0;
    uint32_t handle = 0; // the object value the game hands out for this actor
    Vec3 position;
    float health = 1.0f; // what GetActorValuePercentage("health") answers
    // Answers for the next health reads, one consumed per read, before `health`.
    std::deque<float> healthReads;
    std::map<std::string, float> values; // actor values by lower-case name
};

} // namespace sim
