/*
 * Builds a Scenario from TOML text and answers what it holds at a given time. ParseScenario checks
 * the nesting, parses the text and passes the root through the table readers, with one FormIds
 * running through the player, actors and crowds. What the nesting check or the TOML parser refuses
 * leaves as a ScenarioError with its place. PositionAt and HealthAt search their points by time
 * and depend on the strictly increasing times that the actor readers enforce.
 */
#include "sim/scenario/Scenario.h"

#include "sim/input/Echo.h"
#include "sim/input/Limits.h"
#include "sim/scenario/ActorTables.h"
#include "sim/scenario/CrowdTable.h"
#include "sim/scenario/NestingScan.h"
#include "sim/scenario/RunKeys.h"
#include "sim/scenario/ScheduleTables.h"
#include "sim/scenario/SettingsTable.h"
#include "sim/scenario/TomlSlips.h"

#include <algorithm>
#include <sstream>

namespace sim {

namespace {

// Makes the error one line, whatever the file's name and the message echo.
std::string ErrorText(const std::string& file, int line, int column, const std::string& message) {
    std::ostringstream text;
    text << Printable(file);
    if (line > 0)
        text << ':' << line << ':' << column;
    text << ": error: " << Printable(message);
    return text.str();
}

} // namespace

// what() gives the finished line, while the fields keep the file and message as they were passed,
// before Printable.
ScenarioError::ScenarioError(const std::string& file_, int line_, int column_,
                             const std::string& message_)
    : std::runtime_error(ErrorText(file_, line_, column_, message_)), file(file_), line(line_),
      column(column_), message(message_) {}

// The start belongs to a period and the end does not: 1000 to 2000 covers 1000 but not 2000.
// Periods may overlap or stand in any order, as one match is enough.
bool Scenario::InCombat(double timeMs) const {
    for (const CombatPeriod& p : combat)
        if (timeMs >= p.startMs && timeMs < p.endMs)
            return true;
    return false;
}

// Holds the first position before the path begins and the last after it ends, and moves in a
// straight line between neighbouring waypoints.
Vec3 PositionAt(const std::vector<Waypoint>& path, double timeMs) {
    if (path.empty())
        return {};
    if (timeMs <= path.front().timeMs)
        return path.front().position;
    if (timeMs >= path.back().timeMs)
        return path.back().position;
    // The returns above leave only times strictly inside the path, so next is neither the first
    // waypoint nor the end, and next - 1 is valid.
    auto next = std::upper_bound(path.begin(), path.end(), timeMs,
                                 [](double t, const Waypoint& w) { return t < w.timeMs; });
    const Waypoint& b = *next;
    const Waypoint& a = *(next - 1);
    // From 1000 to 3000 ms, time 1500 gives f = 0.25, so an x going from 10 to 30 stands at 15.
    const double f = (timeMs - a.timeMs) / (b.timeMs - a.timeMs);
    // The difference is taken in double, as that of two large floats of opposite sign could
    // overflow a float.
    auto mix = [f](float u, float v) { return static_cast<float>(u + (double(v) - u) * f); };
    return {mix(a.position.x, b.position.x), mix(a.position.y, b.position.y),
            mix(a.position.z, b.position.z)};
}

float HealthAt(const ScenarioActor& actor, double timeMs) {
    const std::vector<TimedValue>& h = actor.health;
    if (h.empty())
        return 1.0f;
    if (timeMs <= h.front().timeMs)
        return h.front().value;
    // Finds the first point later than timeMs, so a point's value already holds at its exact time.
    // With 1.0 at 0 and 0.5 at 2000, time 1000 gives 1.0 in steps and 0.75 when linear.
    auto next = std::upper_bound(h.begin(), h.end(), timeMs,
                                 [](double t, const TimedValue& v) { return t < v.timeMs; });
    if (next == h.end())
        return h.back().value;
    const TimedValue& a = *(next - 1);
    if (!actor.healthLinear)
        return a.value;
    const double f = (timeMs - a.timeMs) / (next->timeMs - a.timeMs);
    return static_cast<float>(a.value + (double(next->value) - a.value) * f);
}

// Opens no file: path only names the text in errors and in the result, and sha256 is left for
// LoadScenario to fill.
Scenario ParseScenario(std::string_view text, const std::string& path) {
    if (const TextPlace deep = PastNestingLimit(text, static_cast<int>(limits::Nesting.value));
        deep.line > 0)
        throw ScenarioError(path, deep.line, deep.column,
                            "tables and arrays nest deeper than the limit, " +
                                Describe(limits::Nesting));
    toml::table root;
    try {
        root = toml::parse(text, std::string_view(path));
    } catch (const toml::parse_error& e) {
        const int line = static_cast<int>(e.source().begin.line);
        const int column = static_cast<int>(e.source().begin.column);
        const std::string hint = TomlHint(text, line, column);
        throw ScenarioError(path, line, column,
                            "not valid TOML: " +
                                (hint.empty()
                                     ? std::string(e.description())
                                     : hint + " (toml++: " + std::string(e.description()) + ")"));
    }
    // One reader for each table, called in the order of the file format's description,
    // so that of several mistakes the same one is always reported.
    const Reader r(path);
    Scenario s;
    s.path = path;
    r.Keys(root,
           {"name", "description", "frame_ms", "duration", "passes", "real_time_start", "player",
            "actor", "crowd", "combat", "settings", "press", "edit"},
           "the scenario");
    ReadRunKeys(r, root, s);
    FormIds ids(r);
    ReadPlayer(r, root, s.player);
    // Waits until ReadPlayer has settled the id, which [player] may change, and comes before the
    // actors so that none can claim it. ReadCrowd also subtracts this entry from its count.
    ids.Take(s.player.formId);
    for (const toml::table* t : r.Tables(root, "actor"))
        s.actors.push_back(ReadActor(r, *t, ids));
    for (const toml::table* t : r.Tables(root, "crowd"))
        s.crowds.push_back(ReadCrowd(r, *t, ids));
    for (const toml::table* t : r.Tables(root, "combat"))
        s.combat.push_back(ReadCombat(r, *t));
    ReadSettings(r, root, s);
    for (const toml::table* t : r.Tables(root, "press"))
        s.presses.push_back(ReadPress(r, *t));
    for (const toml::table* t : r.Tables(root, "edit"))
        s.edits.push_back(ReadEdit(r, *t));
    // Edits may stand in any order in the file; the stable sort keeps those with the same time in
    // file order.
    std::stable_sort(s.edits.begin(), s.edits.end(),
                     [](const SettingsEdit& a, const SettingsEdit& b) { return a.atMs < b.atMs; });
    return s;
}

} // namespace sim
