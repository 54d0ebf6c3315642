// A scenario: the game that zarvok-sim plays around the plugin, read from a TOML file.
// Times are seconds in the file and milliseconds of simulated time here.
#pragma once

#include "sim/events/Values.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

constexpr double Forever = std::numeric_limits<double>::infinity();

struct ScenarioActor {
    std::string name;
    uint32_t formId = 0;
    std::vector<Waypoint> path;     // one entry: it stands still
    std::vector<TimedValue> health; // health fraction over time; empty: always 1
    bool healthLinear = false;      // interpolate between points instead of stepping
    std::vector<std::pair<std::string, float>> skills; // actor values at the start
    int line = 0;
};

struct Crowd {
    std::string name;
    uint32_t count = 0;
    uint32_t firstFormId = 0;
    Vec3 center;
    float radius = 0;
    float healthLow = 1, healthHigh = 1;
    std::vector<std::pair<std::string, float>> skills;
    uint64_t seed = 1;
};

struct CombatPeriod {
    double startMs = 0;
    double endMs = Forever;
};

struct ScheduledPress {
    double atMs = 0;
    double holdMs = 100;
    // 0: the settings file's hotkey, which the run reads from the file as the plugin
    // does; `line` and `column` then say where the press stands, for a refusal.
    uint8_t key = 0;
    int line = 0, column = 0;
};

struct SettingsEdit {
    enum class Kind { Replace, SetState, Remove };
    double atMs = 0;
    Kind kind = Kind::Replace;
    std::string text;  // Replace: the whole new content
    int32_t state = 0; // SetState: the new value of the state line
};

struct Scenario {
    std::string path;   // the file, as given
    std::string sha256; // of the file's bytes, as LoadScenario read them
    std::string name;
    std::string description;
    double frameMs = 1000.0 / 60.0;
    double durationMs = Forever;
    uint64_t passLimit = 0;   // 0: none
    double realTimeStart = 0; // GetCurrentRealTime at simulated time 0, seconds
    ScenarioActor player;
    std::vector<ScenarioActor> actors;
    std::vector<Crowd> crowds;
    std::vector<CombatPeriod> combat;
    std::vector<ScheduledPress> presses;
    bool hasSettings = false;
    std::string settingsText; // bytes of Zarvok.ini at the start
    std::vector<SettingsEdit> edits;

    bool InCombat(double timeMs) const;
};

class ScenarioError : public std::runtime_error {
  public:
    ScenarioError(const std::string& file, int line, int column, const std::string& message);
    std::string file;
    int line, column;
    std::string message;
};

Scenario LoadScenario(const std::string& path);
Scenario ParseScenario(std::string_view text, const std::string& path);

// Piecewise values of a scenario over time.
Vec3 PositionAt(const std::vector<Waypoint>& path, double timeMs);
float HealthAt(const ScenarioActor& actor, double timeMs);

} // namespace sim
