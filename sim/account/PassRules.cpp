#include "sim/account/PassRules.h"

#include "sim/account/PluginTexts.h"

#include <array>
#include <cmath>

namespace sim {

const char* const PassKindNames[PassKindCount] = {"behaviour off", "out of combat",
                                                  "in combat, window opens", "in combat, sweeping",
                                                  "in combat, window closed"};

float BoostedSkill(float value, float health) {
    float raised = static_cast<float>((1.0 - double(health)) * 20.0 + double(value));
    if (raised > 160.0f)
        raised = 160.0f;
    return raised;
}

bool FollowsRule(const SkillChange& s) {
    return s.after == s.expected || (std::isnan(s.after) && std::isnan(s.expected));
}

bool InBand(float health) {
    return double(health) > 0.05 && double(health) < 0.35;
}

namespace {

constexpr int SamplesPerSweep = 180;
constexpr int RosterCells = 50;
constexpr double WindowSeconds = 45.0;

using Roster = std::array<uint32_t, RosterCells>;

// Keeps the first difference only: the one that explains the others.
void Differs(PassVerdict& v, const std::string& why) {
    if (v.why.empty())
        v.why = why;
}

// A press switches what the settings file holds at that moment (0 to 1, anything else
// to 0) and then tells whether the new state was stored: judged by the file's state
// right after the write, before the toggle's wait, in which a hand edit may change it.
void JudgeToggle(const PassRecord& p, PassVerdict& v) {
    if (!p.keyDownAtStart) {
        if (!p.toggleTexts.empty())
            Differs(v, "a toggle although the key was up");
        return;
    }
    const int32_t wanted = p.stateAtStart == 0 ? 1 : 0;
    const int32_t stored = p.stateReadAfterToggle ? p.stateAfterToggle : p.stateAtGate;
    v.expectedToggleText = stored != wanted ? NotSavedText
                           : wanted == 0    ? ActivatedText
                                            : InactivatedText;
    v.toggleCalls = 1;
    if (p.toggleTexts.size() != 1 || p.toggleTexts.front() != v.expectedToggleText)
        Differs(v, std::string("the key was down, so the pass should show \"") +
                       v.expectedToggleText + "\"");
}

bool InCombatAt(const std::vector<Interval>& combat, double timeMs) {
    for (const Interval& c : combat)
        if (timeMs >= c.startMs && timeMs < c.endMs)
            return true;
    return false;
}

// The combat step's own calls and the 45-second window; false when it does not sweep.
bool CombatStep(const PassRecord& p, PluginModel& m, const RuleWorld& world, PassVerdict& v) {
    size_t timeRead = 0;
    auto realTime = [&]() {
        if (timeRead < p.realTimes.size())
            return p.realTimes[timeRead++];
        ++timeRead;
        return static_cast<float>(world.realTimeStartSeconds + p.startMs / 1000.0);
    };
    const bool opening = m.needCombatStart;
    if (m.needCombatStart) {
        m.combatStartTime = realTime();
        m.needCombatStart = false;
        ++v.budget;
    }
    const float now = realTime();
    ++v.budget;
    if (double(now) - double(m.combatStartTime) > WindowSeconds) {
        m.combatStartTime = now;
        m.sweepEnabled = false;
    }
    v.sweep.own = v.budget - v.toggleCalls;
    v.kind = opening          ? PassKind::WindowOpens
             : m.sweepEnabled ? PassKind::Sweeping
                              : PassKind::WindowClosed;
    return m.sweepEnabled;
}

// The sweep's 180 samples and the roster they fill.
void Sweep(const PassRecord& p, PluginModel& m, const RuleWorld& world, Roster& roster,
           PassVerdict& v) {
    SweepBreakdown& s = v.sweep;
    v.swept = true;
    if (p.found.size() != SamplesPerSweep)
        Differs(v, "the sweep asked for " + std::to_string(p.found.size()) + " points, not 180");
    for (int k = 0; k < SamplesPerSweep; ++k) {
        ++s.samples;
        const uint32_t found = static_cast<size_t>(k) < p.found.size()
                                   ? p.found[static_cast<size_t>(k)]
                                   : world.playerHandle;
        if (found == world.playerHandle)
            continue;
        ++s.notPlayer;
        bool listed = false;
        for (int i = 1; i < RosterCells; ++i)
            if (world.cast.HandleOf(roster[static_cast<size_t>(i)]) == found)
                listed = true;
        if (!listed) {
            if (m.rosterCursor > 49)
                m.rosterCursor = 1;
            roster[m.rosterCursor] = world.cast.FormIdOf(found);
            ++m.rosterCursor;
            ++s.listings;
        }
    }
    v.budget += 4 * s.samples + 49 * s.notPlayer + s.listings;
    if (p.listings != s.listings)
        Differs(v, "the sweep listed " + std::to_string(p.listings) +
                       " actors, where the roster rule lists " + std::to_string(s.listings));
}

// The examination after the 500 ms wait: each listed actor's health, and a boost for
// one in the band whose fraction differs from the last boosted one.
void Examine(const PassRecord& p, PluginModel& m, const RuleWorld& world, const Roster& roster,
             PassVerdict& v) {
    uint64_t exam = 0;
    size_t read = 0;
    auto health = [&](uint32_t formId) {
        if (read < p.healthReads.size())
            return p.healthReads[read++];
        ++read;
        const Cast::Member* a = world.cast.ByFormId(formId);
        return a ? a->health : 0.0f;
    };
    for (uint32_t id : roster) {
        if (id == 0)
            continue;
        ++v.sweep.listedActors;
        exam += 2;
        float cur = health(id);
        if (!InBand(cur))
            continue;
        if (m.needHealthBaseline) {
            m.lastHealthPct = health(id);
            m.needHealthBaseline = false;
            ++exam;
        }
        cur = health(id);
        ++exam;
        if (cur == m.lastHealthPct)
            continue;
        exam += 11 + 11 + 1;
        ++v.sweep.boosts;
        m.lastHealthPct = cur;
    }
    v.sweep.examination = exam;
    for (uint32_t id : roster)
        if (id != 0)
            v.examined.push_back(world.cast.HandleOf(id));
    v.budget += exam;
    if (read != p.healthReads.size())
        Differs(v, "the examination read health " + std::to_string(p.healthReads.size()) +
                       " times, where the boost rule reads it " + std::to_string(read) + " times");
}

} // namespace

PassVerdict JudgePass(const PassRecord& p, PluginModel& m, const RuleWorld& world) {
    PassVerdict v;
    JudgeToggle(p, v);
    v.budget += v.toggleCalls;
    v.behaviourOn = p.stateAtGate == 0;
    if (v.behaviourOn != p.calledGetPlayer)
        Differs(v, v.behaviourOn ? "the state read 0, but the behaviour did not run"
                                 : "the behaviour ran although the state read " +
                                       std::to_string(p.stateAtGate));
    if (v.behaviourOn) {
        v.budget += 2;
        const bool inCombat =
            p.inCombatAnswer >= 0 ? p.inCombatAnswer != 0 : InCombatAt(world.combat, p.startMs);
        if (!inCombat) {
            m.sweepEnabled = m.needCombatStart = true;
            v.kind = PassKind::OutOfCombat;
        } else {
            Roster roster{};
            if (CombatStep(p, m, world, v))
                Sweep(p, m, world, roster, v);
            Examine(p, m, world, roster, v);
        }
    }
    if (p.calls != v.budget)
        Differs(v, "the pass made " + std::to_string(p.calls) + " game calls");
    return v;
}

} // namespace sim
