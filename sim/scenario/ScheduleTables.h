// [[combat]], [[press]] and [[edit]]: what happens when.
#pragma once

#include "sim/scenario/Scenario.h"
#include "sim/scenario/TomlReader.h"

namespace sim {

CombatPeriod ReadCombat(const Reader& r, const toml::table& t);
// A press without a key presses the settings file's hotkey (key 0 until the run reads it).
ScheduledPress ReadPress(const Reader& r, const toml::table& t);
SettingsEdit ReadEdit(const Reader& r, const toml::table& t);

} // namespace sim
