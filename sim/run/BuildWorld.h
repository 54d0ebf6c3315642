// The scenario made into a world and its schedule: the actors, the combat, the key
// presses and the hand edits of the settings file, and the paths and health fractions
// that move along as the clock runs.
#pragma once

#include "sim/events/RunFacts.h"
#include "sim/scenario/Scenario.h"
#include "sim/world/GameFolder.h"
#include "sim/world/World.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct WorldOptions {
    bool spatialIndex = true;
    bool checkSpatialIndex = false;
    // The facts of each actor, for the consumers that read them (the account): without,
    // WorldFacts::cast stays empty and a large world costs only what the world holds.
    bool actorFacts = true;
    std::string iniPath; // the settings file beside the plugin
    // Called after each hand edit of the settings file, with what was done.
    std::function<void(World&, const HandEdit& edit)> onSettingsEdited;
};

// What the run announces to the consumers of its events before the first of them
// (RunBegins and an ActorEnters for each actor, in the world's order).
struct WorldFacts {
    std::shared_ptr<const RunFacts> run;
    std::vector<std::shared_ptr<const ActorFacts>> cast;
};

// The scenario must outlive the world: the world keeps asking it.
WorldFacts BuildWorld(const Scenario& scenario, World& world, const WorldOptions& options);

} // namespace sim
