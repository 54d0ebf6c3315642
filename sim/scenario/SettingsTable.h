// [settings]: the Zarvok.ini beside the plugin at the start.
#pragma once

#include "sim/scenario/Scenario.h"
#include "sim/scenario/TomlReader.h"

namespace sim {

// Fills the scenario's settings text: the table's own text, or one made from its key
// and state.
void ReadSettings(const Reader& r, const toml::table& root, Scenario& s);

} // namespace sim
