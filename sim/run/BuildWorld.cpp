/*
 * Turns a scenario into a world ready to run: it places the player, the named actors and the
 * crowds, schedules the combat notes, key presses and settings edits, and sets a hook that moves
 * actors and changes their health as time passes. BuildWorld drives all this and returns facts
 * about the run, with facts about the actors if the options ask for them. The callbacks left in
 * the world refer into the scenario, so it must stay alive and in place for as long as the world
 * may call them.
 */
#include "sim/run/BuildWorld.h"

#include "sim/run/Crowd.h"
#include "sim/world/GameFolder.h"

#include <cmath>
#include <memory>

namespace sim {

namespace {

// Stores values under their names unchecked; a name listed twice keeps the later value.
void SetSkills(SimActor& actor, const std::vector<std::pair<std::string, float>>& skills) {
    for (const auto& [name, value] : skills)
        actor.values[name] = value;
}

// Skills not listed stay at zero. A name for which SkillIndex is negative is left out here, though
// SetSkills still stores it.
SkillValues SkillsOf(const std::vector<std::pair<std::string, float>>& skills) {
    SkillValues values{};
    for (const auto& [name, value] : skills)
        if (const int i = SkillIndex(name); i >= 0)
            values[static_cast<size_t>(i)] = value;
    return values;
}

// Copies the actor's state as it is at the call, so its health must be set before. The result is
// not const, which lets the caller add the scenario's details.
std::shared_ptr<ActorFacts> FactsOf(const SimActor& actor, ActorFacts::Role role,
                                    const std::vector<std::pair<std::string, float>>& skills) {
    auto facts = std::make_shared<ActorFacts>();
    facts->role = role;
    facts->handle = actor.handle;
    facts->formId = actor.formId;
    facts->name = actor.name;
    facts->position = actor.position;
    facts->health = actor.health;
    facts->skills = SkillsOf(skills);
    return facts;
}

std::shared_ptr<const RunFacts> RunFactsOf(const Scenario& scenario) {
    auto facts = std::make_shared<RunFacts>();
    facts->scenarioPath = scenario.path;
    facts->scenarioName = scenario.name;
    facts->description = scenario.description;
    facts->frameMs = scenario.frameMs;
    facts->realTimeStartSeconds = scenario.realTimeStart;
    for (const CombatPeriod& p : scenario.combat)
        facts->combat.push_back({p.startMs, p.endMs});
    return facts;
}

// An actor that moves or whose health changes, by its place in the world.
struct Scripted {
    size_t index;
    const ScenarioActor* entry;
};

// The kind decides what is read from the edit: its text, its state, or neither for a removal.
HandEdit ApplyEdit(const std::string& iniPath, const SettingsEdit& edit) {
    switch (edit.kind) {
    case SettingsEdit::Kind::Replace:
        return RewriteSettingsFile(iniPath, edit.text);
    case SettingsEdit::Kind::SetState:
        return EditSettingsState(iniPath, edit.state);
    case SettingsEdit::Kind::Remove:
        return RemoveSettingsFile(iniPath);
    }
    return {};
}

void ScheduleEvents(const Scenario& scenario, World& world, const WorldOptions& options) {
    // These notes only record the change; combatAt, set in BuildWorld, answers whether there is
    // combat. A period with no finite end gets no closing note.
    for (const CombatPeriod& period : scenario.combat) {
        world.At(period.startMs,
                 [](World& w) { w.RecordNote(NoteTopic::Combat, "combat begins", 1); });
        if (std::isfinite(period.endMs))
            world.At(period.endMs,
                     [](World& w) { w.RecordNote(NoteTopic::Combat, "combat ends", 0); });
    }
    for (const ScheduledPress& press : scenario.presses)
        world.ScheduleKeyPress(press.key, press.atMs, press.holdMs);
    for (const SettingsEdit& edit : scenario.edits) {
        const std::string iniPath = options.iniPath;
        auto done = options.onSettingsEdited;
        // The edit is captured by reference, but the path and the callback are copied, so the
        // options need not outlive this call.
        world.At(edit.atMs, [&edit, iniPath, done](World& w) {
            const HandEdit made = ApplyEdit(iniPath, edit);
            if (done)
                done(w, made);
        });
    }
}

} // namespace

WorldFacts BuildWorld(const Scenario& scenario, World& world, const WorldOptions& options) {
    WorldFacts facts;
    facts.run = RunFactsOf(scenario);
    world.frameMs = scenario.frameMs;
    world.realTimeOffsetSeconds = scenario.realTimeStart;
    world.combatAt = [&scenario](double timeMs) { return scenario.InCombat(timeMs); };

    // Shared with the hook set below, which outlives this call.
    auto moving = std::make_shared<std::vector<Scripted>>();
    auto changing = std::make_shared<std::vector<Scripted>>();
    // Needs a path of at least one point, whose first is the starting place.
    auto place = [&](const ScenarioActor& entry, bool player) {
        SimActor& actor =
            player ? world.AddPlayer(entry.name, entry.formId, entry.path.front().position)
                   : world.AddActor(entry.name, entry.formId, entry.path.front().position);
        SetSkills(actor, entry.skills);
        actor.health = HealthAt(entry, 0);
        if (options.actorFacts) {
            auto f = FactsOf(actor, player ? ActorFacts::Role::Player : ActorFacts::Role::Named,
                             entry.skills);
            f->scenarioLine = entry.line;
            f->path = entry.path;
            f->healthCurve = entry.health;
            f->healthLinear = entry.healthLinear;
            facts.cast.push_back(std::move(f));
        }
        // Relies on the new actor being the last in the world's list, and on that order staying
        // fixed.
        const size_t index = world.Actors().size() - 1;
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
        const ActorName name = ActorName::Of(crowd.name);
        // Three members from id 0x100 get the numbers 1 to 3 and the ids 0x100 to 0x102. There
        // must be a position for each of them.
        for (uint32_t i = 0; i < crowd.count; ++i) {
            SimActor& actor =
                world.AddActor(ActorName{name.base, i + 1}, crowd.firstFormId + i, positions[i]);
            SetSkills(actor, crowd.skills);
            actor.health = CrowdHealth(crowd, i);
            if (options.actorFacts)
                facts.cast.push_back(FactsOf(actor, ActorFacts::Role::Crowd, crowd.skills));
        }
    }
    if (options.spatialIndex)
        world.EnableSpatialIndex();
    world.checkSpatialIndex = options.checkSpatialIndex;

    ScheduleEvents(scenario, world, options);
    // Only actors with more than one path or health point are updated here; crowd members are in
    // neither list.
    world.afterWait = [moving, changing](World& w) {
        for (const Scripted& m : *moving)
            w.MoveActor(w.Actors()[m.index], PositionAt(m.entry->path, w.nowMs));
        for (const Scripted& m : *changing)
            w.SetHealth(w.Actors()[m.index], HealthAt(*m.entry, w.nowMs));
    };
    return facts;
}

} // namespace sim
