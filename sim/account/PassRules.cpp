/*
 * Replays one recorded pass against the plugin's rules, adding up the game calls it should have
 * made and noting where the record departs from them. JudgePass runs the steps in the plugin's
 * order: toggle, state gate, combat window, sweep, examination. The steps share a PluginModel that
 * carries the window, the roster cursor and the last health fraction into the next pass, so passes
 * must be judged once each and in order. Where the record holds too few answers, the steps fall
 * back on RuleWorld.
 */
#include "sim/account/PassRules.h"

#include "sim/account/PluginTexts.h"

#include <array>
#include <cmath>

namespace sim {

// Indexed by PassKind, so the texts must stay in the enum's order.
const char* const PassKindNames[PassKindCount] = {"behaviour off", "out of combat",
                                                  "in combat, window opens", "in combat, sweeping",
                                                  "in combat, window closed"};

// A skill of 50 at health 0.25 becomes 0.75 * 20 + 50 = 65; one of 155 would reach 170 and is cut
// to 160. NaN fails the comparison and is returned as it is.
float BoostedSkill(float value, float health) {
    float raised = static_cast<float>((1.0 - double(health)) * 20.0 + double(value));
    if (raised > 160.0f)
        raised = 160.0f;
    return raised;
}

// The match is exact, without tolerance. NaN never equals itself, hence the separate test.
bool FollowsRule(const SkillChange& skill) {
    return skill.after == skill.expected || (std::isnan(skill.after) && std::isnan(skill.expected));
}

// Both ends are excluded, but in double: 0.05f lies just above 0.05 and 0.35f just below 0.35, so
// both floats are in the band. Comparing as floats would shut them out. NaN is outside.
bool InBand(float health) {
    return double(health) > 0.05 && double(health) < 0.35;
}

namespace {

constexpr int SamplesPerSweep = 180;
constexpr int RosterCells = 50;
constexpr double WindowSeconds = 45.0;

using Roster = std::array<uint32_t, RosterCells>;

// Keeps the first difference only: the one that explains the others.
void Differs(PassVerdict& verdict, const std::string& why) {
    if (verdict.why.empty())
        verdict.why = why;
}

// A press switches what the settings file holds at that moment (0 to 1, anything else
// to 0) and then tells whether the new state was stored: judged by the file's state
// right after the write, before the toggle's wait, in which a hand edit may change it.
// A replay judges only that the press showed one text: which one follows from the
// plugin's write, which a replay does not redo.
void JudgeToggle(const PassRecord& pass, bool replay, PassVerdict& verdict) {
    if (!pass.keyDownAtStart) {
        if (!pass.toggleTexts.empty())
            Differs(verdict, "a toggle although the key was up");
        return;
    }
    verdict.toggleCalls = 1;
    if (replay) {
        if (pass.toggleTexts.size() != 1)
            Differs(verdict, "the key was down, so the pass should show one toggle's text");
        return;
    }
    // State 0 means on. A press at 0 wants 1, and a press at 1 or at 7 wants 0; if the stored
    // state is not the wanted one, the not-saved text is expected.
    const int32_t wanted = pass.stateAtStart == 0 ? 1 : 0;
    const int32_t stored = pass.stateReadAfterToggle ? pass.stateAfterToggle : pass.stateAtGate;
    verdict.expectedToggleText = stored != wanted ? NotSavedText
                                 : wanted == 0    ? ActivatedText
                                                  : InactivatedText;
    if (pass.toggleTexts.size() != 1 || pass.toggleTexts.front() != verdict.expectedToggleText)
        Differs(verdict, std::string("the key was down, so the pass should show \"") +
                             verdict.expectedToggleText + "\"");
}

// The end is exclusive: with an interval from 1000 to 5000, a pass at 5000 is out of combat.
bool InCombatAt(const std::vector<Interval>& combat, double timeMs) {
    for (const Interval& c : combat)
        if (timeMs >= c.startMs && timeMs < c.endMs)
            return true;
    return false;
}

// The combat step's own calls and the 45-second window; false when it does not sweep.
bool CombatStep(const PassRecord& pass, PluginModel& model, const RuleWorld& world,
                PassVerdict& verdict) {
    size_t timeRead = 0;
    // Hands out the recorded clock answers in order, then computes the time from the pass's start
    // once they run out.
    auto realTime = [&]() {
        if (timeRead < pass.realTimes.size())
            return pass.realTimes[timeRead++];
        ++timeRead;
        return static_cast<float>(world.realTimeStartSeconds + pass.startMs / 1000.0);
    };
    // Remembered before the flag is cleared, because the pass's kind is chosen further down.
    const bool opening = model.needCombatStart;
    if (model.needCombatStart) {
        model.combatStartTime = realTime();
        model.needCombatStart = false;
        ++verdict.budget;
    }
    const float now = realTime();
    ++verdict.budget;
    // With a start at 100, a pass at 145 still sweeps and one at 145.5 closes the window.
    // Restarting the clock does not reopen it: only a pass out of combat sets sweepEnabled again.
    if (double(now) - double(model.combatStartTime) > WindowSeconds) {
        model.combatStartTime = now;
        model.sweepEnabled = false;
    }
    // The two calls made before this step are included: 4 for an opening pass, 3 otherwise.
    verdict.sweep.own = verdict.budget - verdict.toggleCalls;
    verdict.kind = opening              ? PassKind::WindowOpens
                   : model.sweepEnabled ? PassKind::Sweeping
                                        : PassKind::WindowClosed;
    return model.sweepEnabled;
}

// The sweep's 180 samples and the roster they fill.
void Sweep(const PassRecord& pass, PluginModel& model, const RuleWorld& world, Roster& roster,
           PassVerdict& verdict) {
    SweepBreakdown& sweep = verdict.sweep;
    verdict.swept = true;
    if (pass.found.size() != SamplesPerSweep)
        Differs(verdict,
                "the sweep asked for " + std::to_string(pass.found.size()) + " points, not 180");
    for (int k = 0; k < SamplesPerSweep; ++k) {
        ++sweep.samples;
        // A missing answer counts as the player, so it costs its sample's calls but lists nobody.
        const uint32_t found = static_cast<size_t>(k) < pass.found.size()
                                   ? pass.found[static_cast<size_t>(k)]
                                   : world.playerHandle;
        if (found == world.playerHandle)
            continue;
        ++sweep.notPlayer;
        bool listed = false;
        // Cell 0 is left out, as the cursor runs from 1 to 49. There is no early exit, in line
        // with the 49 calls budgeted per search.
        for (int i = 1; i < RosterCells; ++i)
            if (world.cast.HandleOf(roster[static_cast<size_t>(i)]) == found)
                listed = true;
        if (!listed) {
            // The cursor outlives the pass while the roster starts empty. From 48, the next
            // listings go to cells 48, 49 and 1, so a cell can be overwritten at the earliest by a
            // sweep's fiftieth listing.
            if (model.rosterCursor > 49)
                model.rosterCursor = 1;
            if (const uint32_t old = roster[model.rosterCursor]; old != 0) {
                ListingOutcome lost;
                lost.verdict = Verdict::Overwritten;
                lost.actor = world.cast.HandleOf(old);
                lost.other = found;
                lost.otherMs = lost.timeMs = pass.startMs;
                lost.listedMs = pass.sweepMs;
                verdict.outcomes.push_back(lost);
            }
            roster[model.rosterCursor] = world.cast.FormIdOf(found);
            ++model.rosterCursor;
            ++sweep.listings;
        }
    }
    // For 180 samples, 10 of them not the player, and 3 listings: 720 + 490 + 3 = 1213 calls.
    verdict.budget += 4 * sweep.samples + 49 * sweep.notPlayer + sweep.listings;
    if (pass.listings != sweep.listings)
        Differs(verdict, "the sweep listed " + std::to_string(pass.listings) +
                             " actors, where the roster rule lists " +
                             std::to_string(sweep.listings));
}

// The verdict on a re-read equal to the last fraction: whose fraction it was.
Verdict SameAs(const PluginModel& model, bool tookBaseline) {
    // tookBaseline must be tested first, since lastHealthIsBaseline is also true on the pass that
    // takes the baseline.
    return tookBaseline                 ? Verdict::Baseline
           : model.lastHealthIsBaseline ? Verdict::SameAsBaseline
                                        : Verdict::SameAsLastBoost;
}

// The examination after the 500 ms wait: each listed actor's health, and a boost for
// one in the band whose fraction differs from the last boosted one.
void Examine(const PassRecord& pass, PluginModel& model, const RuleWorld& world,
             const Roster& roster, PassVerdict& verdict) {
    uint64_t exam = 0;
    size_t read = 0;
    // Counts reads past the recorded ones too, so the final comparison catches a record with too
    // few as well as too many.
    auto health = [&](uint32_t formId) {
        if (read < pass.healthReads.size())
            return pass.healthReads[read++];
        ++read;
        const Cast::Member* a = world.cast.ByFormId(formId);
        return a ? a->health : 0.0f;
    };
    const double now = pass.examinationMs;
    // Goes by cell, not by order of listing; after a wrap the later actors in low cells come
    // first.
    for (uint32_t id : roster) {
        if (id == 0)
            continue;
        ++verdict.sweep.listedActors;
        // An actor outside the band costs these 2 calls, one skipped for an equal fraction 3, and
        // a boosted one 3 + 23 = 26. Taking the baseline adds 1.
        exam += 2;
        ListingOutcome& o = verdict.outcomes.emplace_back();
        o.actor = world.cast.HandleOf(id);
        o.timeMs = now;
        o.listedMs = pass.sweepMs;
        float cur = health(id);
        o.health = cur;
        if (!InBand(cur)) {
            o.verdict = std::isnan(cur) ? Verdict::NotANumber : Verdict::OutsideBand;
            continue;
        }
        // The first actor found in the band sets the baseline, once for the model's life. If its
        // re-read is unchanged it equals its own baseline and gets no boost.
        const bool tookBaseline = model.needHealthBaseline;
        if (model.needHealthBaseline) {
            model.lastHealthPct = health(id);
            model.needHealthBaseline = false;
            model.lastHealthActor = o.actor;
            model.lastHealthMs = now;
            ++exam;
        }
        cur = health(id);
        ++exam;
        o.health = cur;
        // Copied before the model is updated below, so the outcome names the earlier actor and
        // fraction.
        o.other = model.lastHealthActor;
        o.otherMs = model.lastHealthMs;
        o.otherHealth = model.lastHealthPct;
        // The fraction is compared whoever it belongs to: after a boost at 0.2, another actor at
        // exactly 0.2 is passed over.
        if (cur == model.lastHealthPct) {
            o.verdict = SameAs(model, tookBaseline);
            continue;
        }
        // The re-read is not held to the band: a change from 0.3 to 0.4 between the reads still
        // boosts, under its own verdict.
        o.verdict = InBand(cur) ? Verdict::Boosted : Verdict::BoostedRereadOutsideBand;
        exam += 11 + 11 + 1;
        ++verdict.sweep.boosts;
        model.lastHealthPct = cur;
        model.lastHealthActor = o.actor;
        model.lastHealthMs = now;
        model.lastHealthIsBaseline = false;
    }
    verdict.sweep.examination = exam;
    verdict.budget += exam;
    if (read != pass.healthReads.size())
        Differs(verdict, "the examination read health " + std::to_string(pass.healthReads.size()) +
                             " times, where the boost rule reads it " + std::to_string(read) +
                             " times");
}

} // namespace

// The toggle is judged before the gate because a press can change the state the gate finds. Call
// totals are compared last, so a more specific difference found earlier is the one kept in why.
PassVerdict JudgePass(const PassRecord& pass, PluginModel& model, const RuleWorld& world) {
    PassVerdict verdict;
    JudgeToggle(pass, world.replay, verdict);
    verdict.budget += verdict.toggleCalls;
    // A replay's gate read the settings file that the plugin's toggles never wrote: the
    // behaviour is on where the trace shows it running.
    verdict.behaviourOn = world.replay ? pass.calledGetPlayer : pass.stateAtGate == 0;
    if (verdict.behaviourOn != pass.calledGetPlayer)
        Differs(verdict, verdict.behaviourOn ? "the state read 0, but the behaviour did not run"
                                             : "the behaviour ran although the state read " +
                                                   std::to_string(pass.stateAtGate));
    if (verdict.behaviourOn) {
        verdict.budget += 2;
        // A recorded answer wins; at -1 the world's combat intervals decide.
        const bool inCombat = pass.inCombatAnswer >= 0 ? pass.inCombatAnswer != 0
                                                       : InCombatAt(world.combat, pass.startMs);
        if (!inCombat) {
            // Leaving combat arms both flags, so the next pass in combat opens a new window.
            model.sweepEnabled = model.needCombatStart = true;
            verdict.kind = PassKind::OutOfCombat;
        } else {
            Roster roster{};
            if (CombatStep(pass, model, world, verdict))
                Sweep(pass, model, world, roster, verdict);
            // Runs with the window closed too: the roster is then empty and adds no calls, but
            // recorded health reads would still show as a difference.
            Examine(pass, model, world, roster, verdict);
        }
    }
    if (pass.calls != verdict.budget)
        Differs(verdict, "the pass made " + std::to_string(pass.calls) + " game calls");
    return verdict;
}

} // namespace sim
