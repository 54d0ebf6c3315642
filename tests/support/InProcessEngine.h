// The world becomes the plugin's engine inside a test program: InstallInProcessEngine
// fills the plugin's EngineApi table, as BindEngine would from the real library.
#pragma once

#include "sim/world/World.h"

namespace sim {

void InstallInProcessEngine(World& world);

} // namespace sim
