// An actor of the simulated game, as the world holds it.
#pragma once

#include "sim/events/Values.h"

#include <cstdint>
#include <map>
#include <string>

namespace sim {

struct SimActor {
    ActorName name; // fixed once the actor is added: the events of calls about it view it
    uint32_t formId = 0;
    uint32_t handle = 0; // the object value the game hands out for this actor
    Vec3 position;
    // What GetActorValuePercentage("health") answers, unless the world holds scripted
    // reads for the actor (World::ScriptHealthReads).
    float health = 1.0f;
    std::map<std::string, float> values; // actor values by lower-case name
};

} // namespace sim
