// The plugin's rules for one pass, as the account models them: from what the pass met
// (the key, the settings file's state, the game's answers) what it should have shown
// and how many game calls that takes, and where the pass as recorded differs.
#pragma once

#include "sim/account/Account.h"
#include "sim/account/Cast.h"
#include "sim/account/Verdicts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The boost rule for one skill: (1 - health) * 20 + value in double, stored as a
// 32-bit float, and capped at 160 when above it.
float BoostedSkill(float value, float health);
// Whether the forced value is the rule's (both not a number counts as the same). Judged
// once, when the boost closes (BoostWatch); the account reads SkillChange::followsRule.
bool FollowsRule(const SkillChange& skill);
// The health fractions in which the plugin boosts.
bool InBand(float health);

// What the plugin carries from pass to pass, as its rules say it does.
struct PluginModel {
    bool needCombatStart = true, sweepEnabled = true;
    float combatStartTime = 0;
    uint32_t rosterCursor = 1;
    bool needHealthBaseline = true;
    float lastHealthPct = 0;
    // Not the plugin's: who set lastHealthPct and when, and whether it is still the
    // baseline, for the account's verdicts.
    uint32_t lastHealthActor = 0;
    double lastHealthMs = 0;
    bool lastHealthIsBaseline = true;
};

// What one pass met and did, as its events showed it.
struct PassRecord {
    double startMs = 0;
    bool keyDownAtStart = false;
    int32_t stateAtStart = 0; // what a press finds in the settings file
    // The settings file's state read right after a toggle's write, before its wait.
    bool stateReadAfterToggle = false;
    int32_t stateAfterToggle = 0;
    int32_t stateAtGate = 0; // what the pass's state read finds (after a toggle's wait)
    std::vector<std::string> toggleTexts;
    bool calledGetPlayer = false;
    int inCombatAnswer = -1; // IsInCombat's answer; -1: not asked
    uint64_t calls = 0;
    std::vector<float> realTimes;   // GetCurrentRealTime's answers, in order
    std::vector<uint32_t> found;    // FindClosestActor's answers, in order
    double sweepMs = 0;             // when the sweep asked them, which lists the actors
    uint64_t listings = 0;          // GetFormID calls
    std::vector<float> healthReads; // GetActorValuePercentage's answers, in order
    double examinationMs = 0;       // when the examination came, after the sweep's wait
};

// What the rules need of the world: the game's answers where the pass asked too little.
struct RuleWorld {
    const Cast& cast;
    uint32_t playerHandle = 0;
    double realTimeStartSeconds = 0;
    const std::vector<Interval>& combat;
    // A replay: the plugin's writes to the settings file and its debugger output are not
    // redone, so the toggles' texts and the state the gate read cannot be judged.
    bool replay = false;
};

enum class PassKind { BehaviourOff, OutOfCombat, WindowOpens, Sweeping, WindowClosed };
constexpr int PassKindCount = 5;
extern const char* const PassKindNames[PassKindCount];

// What became of one listing of the pass, and what the verdict rests on.
struct ListingOutcome {
    uint32_t actor = 0; // the handle
    Verdict verdict = Verdict::Overwritten;
    float health = 0; // the first read, or for a verdict on the re-read, the re-read
    // The fraction the re-read was compared with: whose boost or baseline set it, when,
    // and what it was. For an overwritten listing: the actor that took its cell.
    uint32_t other = 0;
    double otherMs = 0;
    float otherHealth = 0;
    double timeMs = 0;   // when the examination (or the overwriting sweep) came
    double listedMs = 0; // when the sweep listed the actor
};

struct PassVerdict {
    PassKind kind = PassKind::BehaviourOff;
    bool behaviourOn = false;
    uint64_t budget = 0;
    uint64_t toggleCalls = 0;
    const char* expectedToggleText = nullptr; // the key was down: what the pass should show
    bool swept = false;
    SweepBreakdown sweep;                 // when swept: the budget term by term
    std::vector<ListingOutcome> outcomes; // every listing of the pass, in the rules' order
    std::string why;                      // the first way the pass differs; empty when none
};

// Judges the pass and moves the model on to the next.
PassVerdict JudgePass(const PassRecord& pass, PluginModel& model, const RuleWorld& world);

} // namespace sim
