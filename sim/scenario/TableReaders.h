// One reader for each table of a scenario file; ParseScenario calls them in the
// order of the file format's description, so that of several mistakes the same one
// is always reported.
#pragma once

#include "sim/scenario/Scenario.h"
#include "sim/scenario/TomlReader.h"

#include <cstdint>
#include <set>

namespace sim {

// The form ids taken so far: no two actors may share one.
class FormIds {
  public:
    explicit FormIds(const Reader& reader) : reader_(reader) {}
    void Claim(const toml::node& node, uint32_t first, uint32_t count);
    void Take(uint32_t id) { taken_.insert(id); }
    size_t Taken() const { return taken_.size(); }

  private:
    const Reader& reader_;
    std::set<uint32_t> taken_;
};

// name, description, frame_ms, duration, passes, real_time_start.
void ReadRunKeys(const Reader& r, const toml::table& root, Scenario& s);
void ReadPlayer(const Reader& r, const toml::table& root, ScenarioActor& player);
ScenarioActor ReadActor(const Reader& r, const toml::table& t, FormIds& ids);
Crowd ReadCrowd(const Reader& r, const toml::table& t, FormIds& ids);
CombatPeriod ReadCombat(const Reader& r, const toml::table& t);
// [settings]: fills the scenario's settings text.
void ReadSettings(const Reader& r, const toml::table& root, Scenario& s);
// A press without a key presses the settings file's hotkey (key 0 until the run reads it).
ScheduledPress ReadPress(const Reader& r, const toml::table& t);
SettingsEdit ReadEdit(const Reader& r, const toml::table& t);

} // namespace sim
