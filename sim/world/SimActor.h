// An actor of the simulated game, as the world holds it.
#pragma once

#include "sim/events/Values.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct SimActor {
    std::string name; // fixed once the actor is added: the events of calls about it view it
    uint32_t formId = 0;
    uint32_t handle = 0; // the object value the game hands out for this actor
    Vec3 position;
    float health = 1.0f; // what GetActorValuePercentage("health") answers
    // Answers for the next health reads, one consumed per read, before `health`. Scripted
    // for a few actors only: a vector, which costs nothing while empty (a deque costs
    // some 600 bytes an actor).
    std::vector<float> healthReads;
    std::map<std::string, float> values; // actor values by lower-case name
};

} // namespace sim
