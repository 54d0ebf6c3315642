// The plugin's rules for one pass, as the account models them: from what the pass met
// (the key, the settings file's state, the game's answers) what it should have shown
// and how many game calls that takes, and where the pass as recorded differs.
#pragma once

#include "sim/account/Account.h"
#include "sim/account/Cast.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The boost rule for one skill: (1 - health) * 20 + value in double, stored as a
// 32-bit float, and capped at 160 when above it.
float BoostedSkill(float value, float health);
// Whether the forced value is the rule's (both not a number counts as the same).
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
    uint64_t listings = 0;          // GetFormID calls
    std::vector<float> healthReads; // GetActorValuePercentage's answers, in order
};

// What the rules need of the world: the game's answers where the pass asked too little.
struct RuleWorld {
    const Cast& cast;
    uint32_t playerHandle = 0;
    double realTimeStartSeconds = 0;
    const std::vector<Interval>& combat;
};

enum class PassKind { BehaviourOff, OutOfCombat, WindowOpens, Sweeping, WindowClosed };
constexpr int PassKindCount = 5;
extern const char* const PassKindNames[PassKindCount];

struct PassVerdict {
    PassKind kind = PassKind::BehaviourOff;
    bool behaviourOn = false;
    uint64_t budget = 0;
    uint64_t toggleCalls = 0;
    const char* expectedToggleText = nullptr; // the key was down: what the pass should show
    bool swept = false;
    SweepBreakdown sweep;           // when swept: the budget term by term
    std::vector<uint32_t> examined; // the actors the examination finds in the roster
    std::string why;                // the first way the pass differs; empty when none
};

// Judges the pass and moves the model on to the next.
PassVerdict JudgePass(const PassRecord& pass, PluginModel& model, const RuleWorld& world);

} // namespace sim
