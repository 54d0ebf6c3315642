// What the run tells the consumers of its events before the first of them: the
// scenario's own facts, and each actor the world holds, with what the scenario
// scripts for it. They travel in RunBegins and ActorEnters events.
#pragma once

#include "sim/events/Values.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct RunFacts {
    std::string scenarioPath, scenarioName, description;
    double frameMs = 0;
    double realTimeStartSeconds = 0; // what Utility.GetCurrentRealTime reads at time 0
    std::vector<Interval> combat;    // as the scenario lists them; an open end is infinite
    bool replay = false;             // a trace's engine calls replayed, without the plugin
    bool replayUnbound = false;      // a trace that records nothing of what made it
};

struct ActorFacts {
    enum class Role { Player, Named, Crowd };
    Role role = Role::Crowd;
    uint32_t handle = 0, formId = 0;
    ActorName name; // shared with the world's actor
    Vec3 position;
    float health = 1;
    SkillValues skills{}; // at the start; a skill the scenario leaves out reads 0
    // The player and named actors: the line of their table in the scenario, their path
    // (one point: they stand still) and their health fraction over time (empty: 1).
    int scenarioLine = 0;
    std::vector<Waypoint> path;
    std::vector<TimedValue> healthCurve;
    bool healthLinear = false; // the fraction slides between the points instead of stepping
};

} // namespace sim
