/*
 * Turns the [player] and [[actor]] tables of a parsed scenario into ScenarioActor values and keeps
 * their form ids apart. ReadPlayer and ReadActor share ReadPlace for where someone stands or
 * walks, but only ReadActor goes on to ReadHealth, as [player] accepts no health keys. Single
 * values are fetched through Reader, and a refusal goes to its Fail with the place of the
 * offending node. The code after a Fail counts on it not returning. Claimed ids gather in one
 * FormIds, which has to be the same object for all tables of a scenario.
 */
#include "sim/scenario/ActorTables.h"

#include <cstdio>

namespace sim {

namespace {

// Appends to a.path and compares each time with its last entry, so the caller must hand over an
// empty path. A "position" becomes a single waypoint at time 0, which PositionAt returns for every
// time.
void ReadPlace(const Reader& r, const toml::table& t, const std::string& where, ScenarioActor& a) {
    const toml::node* position = r.Find(t, "position");
    const toml::node* path = r.Find(t, "path");
    if (position != nullptr && path != nullptr)
        r.Fail(path->source(), where + " has both \"position\" and \"path\": give one");
    if (position != nullptr) {
        a.path.push_back({0, r.Position(*position, where + " \"position\"")});
        return;
    }
    if (path == nullptr)
        r.Fail(t.source(), where + " has no \"position\" (or \"path\"), which it needs");
    const toml::array& points = r.Array(*path, where + " \"path\"");
    if (points.empty())
        r.Fail(path->source(), where + " \"path\" needs at least one [t, x, y, z] point");
    for (const toml::node& point : points) {
        const toml::array& p = r.Array(point, "each point of " + where + " \"path\"");
        if (p.size() != 3 && p.size() != 4)
            r.Fail(point.source(), "a path point must be [t, x, y] or [t, x, y, z]");
        Waypoint w;
        w.timeMs = r.Time(p[0], "a path point's time");
        // PositionAt searches the path by time and divides by the gap between neighbours, so equal
        // times are refused too: after points at 0 and 5 s, another at 5 s fails.
        if (!a.path.empty() && w.timeMs <= a.path.back().timeMs)
            r.Fail(p[0].source(), "path times must increase from point to point");
        w.position.x = r.Float(p[1], "a path point's x");
        w.position.y = r.Float(p[2], "a path point's y");
        // A point of three numbers keeps the z that a new Waypoint starts with.
        if (p.size() == 4)
            w.position.z = r.Float(p[3], "a path point's z");
        a.path.push_back(w);
    }
}

// Leaves a.health empty when the key is missing, which HealthAt takes as full health, 1.
void ReadHealth(const Reader& r, const toml::table& t, const std::string& where, ScenarioActor& a) {
    if (const toml::node* mode = r.Find(t, "health_mode")) {
        const std::string m = r.String(*mode, where + " \"health_mode\"");
        if (m != "step" && m != "linear")
            r.Fail(mode->source(),
                   "\"health_mode\" must be \"step\" or \"linear\", not " + Quoted(m));
        a.healthLinear = m == "linear";
    }
    const bool unchecked = r.HealthUnchecked(t, where);
    const toml::node* health = r.Find(t, "health");
    if (health == nullptr)
        return;
    // A plain number becomes one point at time 0, so it holds for the whole run in either mode.
    if (health->is_number()) {
        a.health.push_back({0, r.Fraction(*health, where + " \"health\"", unchecked)});
        return;
    }
    if (!health->is_array())
        r.Fail(health->source(), where +
                                     " \"health\" must be a fraction or an array of "
                                     "[t, fraction] points, not " +
                                     TypeName(*health));
    for (const toml::node& point : *health->as_array()) {
        const toml::array& p = r.Array(point, "each point of " + where + " \"health\"");
        if (p.size() != 2)
            r.Fail(point.source(), "a health point must be [t, fraction]");
        TimedValue v;
        v.timeMs = r.Time(p[0], "a health point's time");
        if (!a.health.empty() && v.timeMs <= a.health.back().timeMs)
            r.Fail(p[0].source(), "health times must increase from point to point");
        v.value = r.Fraction(p[1], "a health point's fraction", unchecked);
        a.health.push_back(v);
    }
    // Without this check an empty array would count as no "health" at all and give full health.
    if (a.health.empty())
        r.Fail(health->source(), where + " \"health\" needs at least one [t, fraction] point");
}

} // namespace

// Takes the ids from first to first + count - 1 one by one; those before a clash are already
// entered when it fails.
void FormIds::Claim(const toml::node& node, uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // Unsigned addition wraps to 0 past the top: first 0xFFFFFFFF with count 2 gives 0 at i =
        // 1, which is below first.
        if (first + i < first)
            reader_.Fail(node.source(), "form ids run past 0xFFFFFFFF");
        if (!taken_.insert(first + i).second) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%X", first + i);
            reader_.Fail(node.source(), "form id " + std::string(hex) + " is already taken");
        }
    }
}

// Sets the defaults first, so a scenario without [player] still has a player, at the origin. The
// id is not entered in a FormIds here; ParseScenario does that afterwards.
void ReadPlayer(const Reader& r, const toml::table& root, ScenarioActor& player) {
    player.name = "Player";
    player.formId = 0x14;
    player.path.push_back({0, {0, 0, 0}});
    const toml::node* n = r.Find(root, "player");
    if (n == nullptr)
        return;
    const toml::table& t = r.Table(*n, "\"player\" (written [player])");
    r.Keys(t, {"name", "form_id", "position", "path", "skills"}, "[player]");
    player.line = static_cast<int>(t.source().begin.line);
    if (auto v = r.Find(t, "name"))
        player.name = r.Name(*v, "the player's \"name\"");
    if (auto v = r.Find(t, "form_id"))
        player.formId = r.FormId(*v, "the player's \"form_id\"");
    if (r.Find(t, "position") != nullptr || r.Find(t, "path") != nullptr) {
        // The default waypoint must go before ReadPlace appends, or a path that starts at time 0
        // would be refused as not increasing.
        player.path.clear();
        ReadPlace(r, t, "[player]", player);
    }
    if (auto v = r.Find(t, "skills"))
        player.skills = r.Skills(*v, "[player]");
}

ScenarioActor ReadActor(const Reader& r, const toml::table& t, FormIds& ids) {
    ScenarioActor a;
    a.line = static_cast<int>(t.source().begin.line);
    r.Keys(t,
           {"name", "form_id", "position", "path", "health", "health_mode", "health_unchecked",
            "skills"},
           "[[actor]]");
    a.name = r.Name(r.Need(t, "name", "[[actor]]"), "an actor's \"name\"");
    // The name is read before the other values so that their messages can tell which actor is
    // meant.
    const std::string where = "[[actor]] " + Quoted(a.name);
    const toml::node& id = r.Need(t, "form_id", where);
    a.formId = r.FormId(id, where + " \"form_id\"");
    // Claimed as soon as it is read, so a clash is reported at the later of the two actors.
    ids.Claim(id, a.formId, 1);
    ReadPlace(r, t, where, a);
    ReadHealth(r, t, where, a);
    if (auto v = r.Find(t, "skills"))
        a.skills = r.Skills(*v, where);
    return a;
}

} // namespace sim
