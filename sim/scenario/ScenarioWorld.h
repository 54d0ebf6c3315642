// Puts a scenario into a world: its actors, its combat, its key presses and its
// hand edits of the settings file, and moves things along as the clock runs.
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

// The positions of the crowd's actors, the same for the same crowd.
std::vector<Vec3> CrowdPositions(const Crowd& crowd);
float CrowdHealth(const Crowd& crowd, uint32_t index);

} // namespace sim
