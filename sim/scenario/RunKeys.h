// The scenario's top-level keys: its name and how long the run lasts.
#pragma once

#include "sim/scenario/Scenario.h"
#include "sim/scenario/TomlReader.h"

namespace sim {

// name, description, frame_ms, duration, passes, real_time_start.
void ReadRunKeys(const Reader& r, const toml::table& root, Scenario& s);

} // namespace sim
