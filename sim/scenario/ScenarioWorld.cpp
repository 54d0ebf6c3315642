/*
 * Fills a World from a Scenario: actors and crowds are placed first, then combat notes, key
 * presses and settings edits are scheduled, and a callback is set that updates moving actors.
 * Crowd places and health are computed from seeds, so the same scenario gives the same crowd each
 * time. The world's callbacks hold references and pointers into the Scenario, which must therefore
 * outlive the world's use of them and keep its vectors unchanged.
 */
#include "sim/scenario/ScenarioWorld.h"

#include "sim/scenario/GameFolder.h"

#include <cmath>
#include <memory>

namespace sim {

namespace {

// splitmix64: a small generator whose output is fixed by its seed on every platform.
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd,
    // which gives values from 0 up to but not including 1.
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
};

void SetSkills(SimActor& actor, const std::vector<std::pair<std::string, float>>& skills) {
    for (const auto& [name, value] : skills)
        actor.values[name] = value;
}

} // namespace

std::vector<Vec3> CrowdPositions(const Crowd& crowd) {
    // The first form id goes into the seed, so two crowds with the same seed are still laid out
    // differently. Overflow simply wraps, as unsigned arithmetic does.
    Random random{crowd.seed * 0x2545F4914F6CDD1Dull + crowd.firstFormId};
    std::vector<Vec3> positions;
    positions.reserve(crowd.count);
    for (uint32_t i = 0; i < crowd.count; ++i) {
        // The root spreads the actors evenly over the area: a draw of 0.25 gives half the radius,
        // and the disc of half the radius holds a quarter of the area. Without it they would bunch
        // at the center. The radius is drawn before the angle, and swapping the two would move
        // every crowd.
        const double r = double(crowd.radius) * std::sqrt(random.Unit());
        const double a = 2.0 * 3.141592653589793 * random.Unit();
        positions.push_back({static_cast<float>(crowd.center.x + r * std::cos(a)),
                             static_cast<float>(crowd.center.y + r * std::sin(a)), crowd.center.z});
    }
    return positions;
}

float CrowdHealth(const Crowd& crowd, uint32_t index) {
    if (crowd.healthLow == crowd.healthHigh)
        return crowd.healthLow;
    // Each index has a generator of its own, so an actor's health does not depend on how many
    // others there are or on the order of the calls.
    Random random{crowd.seed * 0x9E3779B97F4A7C15ull + index * 0xD1B54A32D192ED03ull + 7};
    random.Next();
    return static_cast<float>(crowd.healthLow +
                              (double(crowd.healthHigh) - crowd.healthLow) * random.Unit());
}

// The player and every actor need at least one waypoint, as the first is read without a test.
void BuildWorld(const Scenario& scenario, World& world, const WorldOptions& options) {
    world.frameMs = scenario.frameMs;
    world.realTimeOffsetSeconds = scenario.realTimeStart;
    world.combatAt = [&scenario](double timeMs) { return scenario.InCombat(timeMs); };

    // Indices of the actors that move or whose health changes, with their scenario entry.
    struct Moving {
        // An index stays right while more actors are added, where a reference into the list might
        // not.
        size_t index;
        const ScenarioActor* entry;
    };
    // Shared, because the callback that uses the lists lives on after this function returns.
    auto moving = std::make_shared<std::vector<Moving>>();
    auto changing = std::make_shared<std::vector<Moving>>();

    auto place = [&](const ScenarioActor& entry, bool player) {
        SimActor& actor =
            player ? world.AddPlayer(entry.name, entry.formId, entry.path.front().position)
                   : world.AddActor(entry.name, entry.formId, entry.path.front().position);
        SetSkills(actor, entry.skills);
        actor.health = HealthAt(entry, 0);
        // Relies on a new actor being the last in the list.
        const size_t index = world.Actors().size() - 1;
        // One waypoint or health point never changes over time, so such actors are left out of the
        // work done for each frame.
        if (entry.path.size() > 1)
            moving->push_back({index, &entry});
        if (entry.health.size() > 1)
            changing->push_back({index, &entry});
    };
    place(scenario.player, true);
    for (const ScenarioActor& entry : scenario.actors)
        place(entry, false);
    for (const Crowd& crowd : scenario.crowds) {
        const std::vector<Vec3> positions = CrowdPositions(crowd);
        // Names count from 1 and form ids from the first: three actors from id 100 get the numbers
        // 1 to 3 and the ids 100 to 102.
        for (uint32_t i = 0; i < crowd.count; ++i) {
            SimActor& actor = world.AddActor(crowd.name + " " + std::to_string(i + 1),
                                             crowd.firstFormId + i, positions[i]);
            SetSkills(actor, crowd.skills);
            actor.health = CrowdHealth(crowd, i);
        }
    }
    if (options.spatialIndex)
        world.EnableSpatialIndex();
    world.checkSpatialIndex = options.checkSpatialIndex;

    for (const CombatPeriod& period : scenario.combat) {
        world.At(period.startMs, [](World& w) { w.RecordNote("combat", "combat begins", 1); });
        // A period without an end has an infinite endMs, and no closing note is scheduled for it.
        if (std::isfinite(period.endMs))
            world.At(period.endMs, [](World& w) { w.RecordNote("combat", "combat ends", 0); });
    }
    for (const ScheduledPress& press : scenario.presses)
        world.ScheduleKeyPress(press.key, press.atMs, press.holdMs);
    for (const SettingsEdit& edit : scenario.edits) {
        // The path and the callback are copied, as the options may be gone when the edit comes
        // due; the edit itself is still read from the scenario.
        const std::string iniPath = options.iniPath;
        auto done = options.onSettingsEdited;
        world.At(edit.atMs, [&edit, iniPath, done](World& w) {
            const std::string what = ApplySettingsEdit(iniPath, edit);
            if (done)
                done(w, what);
        });
    }

    // Values are worked out from the current time, not added up frame by frame, so a long frame
    // lands at the right place and no rounding error builds up.
    world.afterWait = [moving, changing](World& w) {
        for (const Moving& m : *moving)
            w.MoveActor(w.Actors()[m.index], PositionAt(m.entry->path, w.nowMs));
        for (const Moving& m : *changing)
            w.Actors()[m.index].health = HealthAt(*m.entry, w.nowMs);
    };
}

} // namespace sim
