// The account's rule model of one pass, case by case: what the plugin should show and
// how many game calls it takes, and the first way a recorded pass differs.
#include "sim/account/PassRules.h"
#include "sim/account/PluginTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using sim::PassKind;
using sim::PassRecord;
using sim::PluginModel;

constexpr uint32_t Player = 0x0A000000, Wolf = 0x0A000010;

// The world the rules ask: the player, and a wolf at health 0.2.
sim::Cast MakeCast() {
    sim::Cast cast;
    for (auto [handle, formId, name, health] : {std::make_tuple(Player, 0x14u, "Player", 1.0f),
                                                std::make_tuple(Wolf, 0x99u, "Wolf", 0.2f)}) {
        auto facts = std::make_shared<sim::ActorFacts>();
        facts->handle = handle;
        facts->formId = formId;
        facts->name = sim::ActorName::Of(name);
        facts->health = health;
        sim::Event e;
        e.kind = sim::EventKind::ActorEnters;
        e.actor = facts;
        cast.OnEvent(e);
    }
    return cast;
}

// A pass with the behaviour on: GetPlayer and IsInCombat called.
void On(PassRecord& p, bool inCombat) {
    p.calledGetPlayer = true;
    p.inCombatAnswer = inCombat;
}

// A sweep whose 180 samples find the player, the wolf at the first `wolfSamples`.
void Sweep(PassRecord& p, int wolfSamples) {
    for (int k = 0; k < 180; ++k)
        p.found.push_back(k < wolfSamples ? Wolf : Player);
    p.listings = wolfSamples > 0 ? 1 : 0;
}

// A window opened at 10 s, and the pass at 12 s.
void InWindow(PassRecord& p, PluginModel& m) {
    m.needCombatStart = false;
    m.combatStartTime = 10;
    p.realTimes = {12};
}

struct Case {
    const char* name;
    std::function<void(PassRecord&, PluginModel&)> set;
    PassKind kind;
    uint64_t budget;
    const char* toggleText; // nullptr: the key was up
    const char* why;        // "": the pass keeps to the rules
};

const Case Cases[] = {
    {"behaviour off", [](PassRecord& p, PluginModel&) { p.stateAtGate = 1; },
     PassKind::BehaviourOff, 0, nullptr, ""},
    {"off, yet the behaviour ran",
     [](PassRecord& p, PluginModel&) {
         p.stateAtGate = 1;
         On(p, false);
         p.calls = 2;
     },
     PassKind::BehaviourOff, 0, nullptr, "the behaviour ran although the state read 1"},
    {"out of combat",
     [](PassRecord& p, PluginModel&) {
         On(p, false);
         p.calls = 2;
     },
     PassKind::OutOfCombat, 2, nullptr, ""},
    {"one call short",
     [](PassRecord& p, PluginModel&) {
         On(p, false);
         p.calls = 1;
     },
     PassKind::OutOfCombat, 2, nullptr, "the pass made 1 game calls"},
    {"toggle off",
     [](PassRecord& p, PluginModel&) {
         p.keyDownAtStart = true;
         p.stateReadAfterToggle = true;
         p.stateAfterToggle = p.stateAtGate = 1;
         p.toggleTexts = {sim::InactivatedText};
         p.calls = 1;
     },
     PassKind::BehaviourOff, 1, sim::InactivatedText, ""},
    {"toggle on",
     [](PassRecord& p, PluginModel&) {
         p.keyDownAtStart = true;
         p.stateAtStart = 1;
         p.stateReadAfterToggle = true;
         p.toggleTexts = {sim::ActivatedText};
         On(p, false);
         p.calls = 3;
     },
     PassKind::OutOfCombat, 3, sim::ActivatedText, ""},
    {"toggle not saved: the file still holds 0",
     [](PassRecord& p, PluginModel&) {
         p.keyDownAtStart = true;
         p.stateReadAfterToggle = true;
         p.toggleTexts = {sim::NotSavedText};
         On(p, false);
         p.calls = 3;
     },
     PassKind::OutOfCombat, 3, sim::NotSavedText, ""},
    {"toggle with the wrong text",
     [](PassRecord& p, PluginModel&) {
         p.keyDownAtStart = true;
         p.stateReadAfterToggle = true;
         p.stateAfterToggle = p.stateAtGate = 1;
         p.toggleTexts = {sim::ActivatedText};
         p.calls = 1;
     },
     PassKind::BehaviourOff, 1, sim::InactivatedText,
     "the key was down, so the pass should show \"Zarvok Mod Inactivated!\""},
    {"a hand edit inside the toggle's wait",
     [](PassRecord& p, PluginModel&) {
         p.keyDownAtStart = true;
         p.stateReadAfterToggle = true;
         p.stateAfterToggle = 1; // written and read back right after the write
         p.stateAtGate = 0;      // then edited by hand during the 500 ms wait
         p.toggleTexts = {sim::InactivatedText};
         On(p, false);
         p.calls = 3;
     },
     PassKind::OutOfCombat, 3, sim::InactivatedText, ""},
    {"a toggle with the key up",
     [](PassRecord& p, PluginModel&) {
         p.toggleTexts = {sim::ActivatedText};
         On(p, false);
         p.calls = 3;
     },
     PassKind::OutOfCombat, 2, nullptr, "a toggle although the key was up"},
    {"the window opens; the sweep finds only the player",
     [](PassRecord& p, PluginModel&) {
         On(p, true);
         p.realTimes = {10, 10};
         Sweep(p, 0);
         p.calls = 4 + 4 * 180;
     },
     PassKind::WindowOpens, 4 + 4 * 180, nullptr, ""},
    {"the sweep lists the wolf; the first visit only takes the baseline",
     [](PassRecord& p, PluginModel& m) {
         On(p, true);
         InWindow(p, m);
         Sweep(p, 3);
         p.healthReads = {0.2f, 0.2f, 0.2f};
         p.calls = 3 + 4 * 180 + 49 * 3 + 1 + 4;
     },
     PassKind::Sweeping, 3 + 4 * 180 + 49 * 3 + 1 + 4, nullptr, ""},
    {"a later visit boosts the wolf",
     [](PassRecord& p, PluginModel& m) {
         On(p, true);
         InWindow(p, m);
         m.needHealthBaseline = false;
         m.lastHealthPct = 0.3f;
         Sweep(p, 1);
         p.healthReads = {0.2f, 0.2f};
         p.calls = 3 + 4 * 180 + 49 + 1 + 2 + 1 + 23;
     },
     PassKind::Sweeping, 3 + 4 * 180 + 49 + 1 + 2 + 1 + 23, nullptr, ""},
    {"the sweep lists the wolf twice",
     [](PassRecord& p, PluginModel& m) {
         On(p, true);
         InWindow(p, m);
         Sweep(p, 3);
         p.listings = 2;
         p.healthReads = {0.2f, 0.2f, 0.2f};
         p.calls = 3 + 4 * 180 + 49 * 3 + 2 + 4;
     },
     PassKind::Sweeping, 3 + 4 * 180 + 49 * 3 + 1 + 4, nullptr,
     "the sweep listed 2 actors, where the roster rule lists 1"},
    {"the window closes after 45 s",
     [](PassRecord& p, PluginModel& m) {
         On(p, true);
         InWindow(p, m);
         p.realTimes = {55.5f};
         p.calls = 3;
     },
     PassKind::WindowClosed, 3, nullptr, ""},
};

TEST(PassRules, EachCaseGetsItsBudgetAndItsVerdict) {
    const sim::Cast cast = MakeCast();
    const std::vector<sim::Interval> combat;
    const sim::RuleWorld world{cast, Player, 0, combat};
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        PassRecord pass;
        PluginModel model;
        c.set(pass, model);
        const sim::PassVerdict v = sim::JudgePass(pass, model, world);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.budget, c.budget);
        EXPECT_EQ(v.expectedToggleText == nullptr ? "" : std::string(v.expectedToggleText),
                  c.toggleText == nullptr ? "" : std::string(c.toggleText));
        EXPECT_EQ(v.why, c.why);
    }
}

TEST(PassRules, TheModelCarriesTheWindowAndTheRosterFromPassToPass) {
    const sim::Cast cast = MakeCast();
    const std::vector<sim::Interval> combat;
    const sim::RuleWorld world{cast, Player, 0, combat};
    PluginModel model;
    PassRecord opening;
    On(opening, true);
    opening.realTimes = {10, 10};
    Sweep(opening, 1);
    opening.healthReads = {0.2f, 0.2f, 0.2f};
    sim::JudgePass(opening, model, world);
    EXPECT_FALSE(model.needCombatStart);
    EXPECT_EQ(model.combatStartTime, 10.0f);
    EXPECT_EQ(model.rosterCursor, 2u) << "the wolf took cell 1";
    EXPECT_FALSE(model.needHealthBaseline);
    EXPECT_EQ(model.lastHealthPct, 0.2f);

    PassRecord quiet;
    On(quiet, false);
    sim::JudgePass(quiet, model, world);
    EXPECT_TRUE(model.needCombatStart) << "out of combat re-arms the window";
    EXPECT_TRUE(model.sweepEnabled);
}

TEST(PassRules, TheBoostRuleTable) {
    EXPECT_EQ(sim::BoostedSkill(50, 0.25f), 65.0f);
    EXPECT_EQ(sim::BoostedSkill(150, 0.1f), 160.0f);
    EXPECT_EQ(sim::BoostedSkill(160, 0.2f), 160.0f);
    EXPECT_EQ(sim::BoostedSkill(170, 0.2f), 160.0f);
    EXPECT_EQ(sim::BoostedSkill(40, 0.3f), 54.0f);
    EXPECT_EQ(sim::BoostedSkill(100, 0.06f), 118.8f);
    EXPECT_EQ(sim::BoostedSkill(10, 0.0f), 30.0f);
    for (float h : {0.0f, 0.04f, 0.36f, 1.0f})
        EXPECT_FALSE(sim::InBand(h)) << h;
    for (float h : {0.06f, 0.2f, 0.34f})
        EXPECT_TRUE(sim::InBand(h)) << h;
}

} // namespace
