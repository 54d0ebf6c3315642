// The scenario made into a world and its schedule: the actors, the combat, the key
// presses and the hand edits of the settings file, and the paths and health fractions
// that move along as the clock runs.
#pragma once

#include "sim/scenario/Scenario.h"
#include "sim/world/World.h"

#include <functional>
#include <string>

namespace sim {

struct WorldOptions {
    bool spatialIndex = true;
    bool checkSpatialIndex = false;
    std::string iniPath; // the settings file beside the plugin
    // Called after each hand edit of the settings file, with what was done.
    std::function<void(World&, const std::string& what)> onSettingsEdited;
};

// The scenario must outlive the world: the world keeps asking it.
void BuildWorld(const Scenario& scenario, World& world, const WorldOptions& options);

} // namespace sim
