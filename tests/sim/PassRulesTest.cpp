// The account's rule model of one pass, case by case: what the plugin should show and
// how many game calls it takes, and the first way a recorded pass differs.
#include "sim/account/PassRules.h"
#include "sim/account/PluginTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using sim::PassKind;
using sim::PassRecord;
using sim::PluginModel;

// The gap of 0x10 puts Wolf on the value Player + 16, which the roster overflow test gives to one
// of its sentries; that test builds its own cast, so the two never meet.
constexpr uint32_t Player = 0x0A000000, Wolf = 0x0A000010;

// An actor enters the cast, as the run's ActorEnters event tells it.
void Enter(sim::Cast& cast, uint32_t handle, uint32_t formId, const std::string& name,
           float health) {
    // A fresh block of facts for each call, so no two actors share one.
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

// The world the rules ask: the player, and a wolf at health 0.2.
sim::Cast MakeCast() {
    // The wolf's 0.2 lies inside the boost band and the player's 1.0 outside it, as
    // TheBoostRuleTable checks the band.
    sim::Cast cast;
    Enter(cast, Player, 0x14, "Player", 1.0f);
    Enter(cast, Wolf, 0x99, "Wolf", 0.2f);
    return cast;
}

// A pass with the behaviour on: GetPlayer and IsInCombat called.
void On(PassRecord& p, bool inCombat) {
    // p.calls is left alone: a case that is judged by its count sets the total itself, and these
    // two calls make up 2 of it.
    p.calledGetPlayer = true;
    p.inCombatAnswer = inCombat;
}

// A sweep whose 180 samples find the player, the wolf at the first `wolfSamples`.
void Sweep(PassRecord& p, int wolfSamples) {
    // Samples are appended, so call this once a record. However many samples find the wolf, it
    // counts as one listing: Sweep(p, 3) gives 3 wolves, 177 players and listings = 1. A case that
    // wants another count must set it after this call.
    for (int k = 0; k < 180; ++k)
        p.found.push_back(k < wolfSamples ? Wolf : Player);
    p.listings = wolfSamples > 0 ? 1 : 0;
}

// A window opened at 10 s, and the pass at 12 s.
void InWindow(PassRecord& p, PluginModel& m) {
    // The pass falls 2 s into the window and reads the clock once, where an opening pass reads it
    // twice; that is why budgets here start at 3 and the opening one at 4. A case with another
    // time assigns realTimes after this call.
    m.needCombatStart = false;
    m.combatStartTime = 10;
    p.realTimes = {12};
}

// `set` gets a default record and a default model, so a case states just what departs from them.
// `budget` is what the rules allow, worked out apart from the p.calls that the case records; a
// case of a wrong count keeps the two unequal.
struct Case {
    const char* name;
    std::function<void(PassRecord&, PluginModel&)> set;
    PassKind kind;
    uint64_t budget;
    const char* toggleText; // nullptr: the key was up
    const char* why;        // "": the pass keeps to the rules
};

// A state of 1 is off and the default of 0 is on. Budgets add up by part: 1 for a toggle's text, 2
// for GetPlayer and IsInCombat, 1 for each clock reading, 4 for each of the 180 samples and 49 for
// each sample that finds the wolf.
const Case Cases[] = {
    {"behaviour off", [](PassRecord& p, PluginModel&) { p.stateAtGate = 1; },
     PassKind::BehaviourOff, 0, nullptr, ""},
    {"off, yet the behaviour ran",
     [](PassRecord& p, PluginModel&) {
         // The count is wrong here too, 2 against a budget of 0, but the verdict must name the
         // behaviour that ran, since that explains the extra calls.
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
         // Written, read back and still 1 at the gate, so the behaviour stays off and the text is
         // the pass's one call.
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
         // The state after the toggle keeps its default of 0, so the behaviour runs in the same
         // pass: 1 call for the text and 2 for the behaviour.
         p.toggleTexts = {sim::ActivatedText};
         On(p, false);
         p.calls = 3;
     },
     PassKind::OutOfCombat, 3, sim::ActivatedText, ""},
    {"toggle not saved: the file still holds 0",
     [](PassRecord& p, PluginModel&) {
         p.keyDownAtStart = true;
         // The start and the read-back are both 0. A toggle that changed nothing in the file calls
         // for the not-saved text, and the behaviour goes on as before.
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
         // The count and the states are right, so the text is the one difference. The expected
         // text comes from the states, not from what the pass showed.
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
         // The two states answer different questions: the read-back of 1 picks the text, and the
         // gate's 0 lets the behaviour run, so the budget is 1 + 2.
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
         // 724 calls: with no wolf found there is nothing to list and no health to read.
         p.calls = 4 + 4 * 180;
     },
     PassKind::WindowOpens, 4 + 4 * 180, nullptr, ""},
    {"the sweep lists the wolf; the first visit only takes the baseline",
     [](PassRecord& p, PluginModel& m) {
         On(p, true);
         InWindow(p, m);
         Sweep(p, 3);
         p.healthReads = {0.2f, 0.2f, 0.2f};
         // 3 + 720 + 147 + 1 + 4 = 875: three wolf samples cost 49 each, but the one listing and
         // its visit are paid once.
         p.calls = 3 + 4 * 180 + 49 * 3 + 1 + 4;
     },
     PassKind::Sweeping, 3 + 4 * 180 + 49 * 3 + 1 + 4, nullptr, ""},
    {"a later visit boosts the wolf",
     [](PassRecord& p, PluginModel& m) {
         On(p, true);
         InWindow(p, m);
         m.needHealthBaseline = false;
         // The carried 0.3 differs from the 0.2 read now, which is what makes this visit a boost.
         // With no baseline to take, the pass reads health twice instead of three times.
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
         // Set after Sweep, which would put it back to 1. The record makes 876 calls against a
         // budget of 875, yet the verdict names the second listing, the cause of the extra call.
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
         // 55.5 - 10 = 45.5 s, past the limit, so the pass ends after its clock reading without a
         // sweep: 3 calls.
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
        // Both are new for each case because JudgePass writes to the model; a shared one would
        // carry a window or a roster into the next case.
        PassRecord pass;
        PluginModel model;
        c.set(pass, model);
        const sim::PassVerdict v = sim::JudgePass(pass, model, world);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.budget, c.budget);
        // A std::string must not be built from a null pointer, so null becomes "" on both sides,
        // and the texts are compared by content.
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
    // The verdict is dropped, and the record sets no call count: this test looks at what the
    // judging leaves in the model.
    sim::JudgePass(opening, model, world);
    EXPECT_FALSE(model.needCombatStart);
    EXPECT_EQ(model.combatStartTime, 10.0f);
    EXPECT_EQ(model.rosterCursor, 2u) << "the wolf took cell 1";
    EXPECT_FALSE(model.needHealthBaseline);
    EXPECT_EQ(model.lastHealthPct, 0.2f);

    // The same model goes on, so the window that the first pass opened is there to be re-armed.
    PassRecord quiet;
    On(quiet, false);
    sim::JudgePass(quiet, model, world);
    EXPECT_TRUE(model.needCombatStart) << "out of combat re-arms the window";
    EXPECT_TRUE(model.sweepEnabled);
}

// What became of the wolf's one listing, case by case: the verdict and the fraction it
// rests on, from the health the pass read and the fraction the model carries.
struct VerdictCase {
    const char* name;
    // In the order the pass reads them: the band check, then the baseline if one is needed, then
    // the re-read that is compared. A first read that fails the band is the last one.
    std::vector<float> reads;
    bool needBaseline;
    float last;
    // Tells apart two verdicts that rest on equal fractions: SameAsBaseline when true,
    // SameAsLastBoost when false.
    bool lastIsBaseline;
    sim::Verdict verdict;
    uint64_t boosts;
};

const VerdictCase VerdictCases[] = {
    {"outside the band", {0.5f}, true, 0, true, sim::Verdict::OutsideBand, 0},
    {"not a number fails the band", {NAN}, true, 0, true, sim::Verdict::NotANumber, 0},
    {"the first in the band takes the baseline",
     {0.2f, 0.2f, 0.2f},
     true,
     0,
     true,
     sim::Verdict::Baseline,
     0},
    {"the baseline, then a re-read unlike it",
     {0.2f, 0.2f, 0.19f},
     true,
     0,
     true,
     sim::Verdict::Boosted,
     1},
    {"the same fraction as the baseline",
     {0.2f, 0.2f},
     false,
     0.2f,
     true,
     sim::Verdict::SameAsBaseline,
     0},
    {"the same fraction as the last boost",
     {0.2f, 0.2f},
     false,
     0.2f,
     false,
     sim::Verdict::SameAsLastBoost,
     0},
    {"a fraction unlike the last boost's",
     {0.2f, 0.2f},
     false,
     0.3f,
     false,
     sim::Verdict::Boosted,
     1},
    {"the re-read left the band, but differs",
     {0.2f, 0.5f},
     false,
     0.3f,
     false,
     sim::Verdict::BoostedRereadOutsideBand,
     1},
    {"a re-read that is not a number differs from every fraction",
     {0.2f, NAN},
     false,
     0.2f,
     false,
     sim::Verdict::BoostedRereadOutsideBand,
     1},
};

TEST(PassRules, EachListingGetsTheVerdictOfTheBoostRule) {
    const sim::Cast cast = MakeCast();
    const std::vector<sim::Interval> combat;
    const sim::RuleWorld world{cast, Player, 0, combat};
    for (const VerdictCase& c : VerdictCases) {
        SCOPED_TRACE(c.name);
        PassRecord pass;
        PluginModel model;
        On(pass, true);
        InWindow(pass, model);
        Sweep(pass, 1);
        pass.healthReads = c.reads;
        pass.examinationMs = 12500;
        // Set after the helpers and before the judging, since JudgePass both reads these fields
        // and overwrites them.
        model.needHealthBaseline = c.needBaseline;
        model.lastHealthPct = c.last;
        model.lastHealthIsBaseline = c.lastIsBaseline;
        model.lastHealthActor = Player; // a stand-in for the actor that set it
        model.lastHealthMs = 11000;
        const sim::PassVerdict v = sim::JudgePass(pass, model, world);
        // Fatal on a mismatch, because the next line takes the first outcome.
        ASSERT_EQ(v.outcomes.size(), 1u);
        const sim::ListingOutcome& o = v.outcomes[0];
        EXPECT_EQ(o.actor, Wolf);
        EXPECT_EQ(o.verdict, c.verdict) << sim::WordsOf(o.verdict).key;
        EXPECT_EQ(o.timeMs, 12500);
        EXPECT_EQ(v.sweep.boosts, c.boosts);
        const float rested = c.reads.back();
        // The outcome carries the last health read. NaN never equals itself, so that case needs
        // the second test.
        EXPECT_TRUE(o.health == rested || (std::isnan(o.health) && std::isnan(rested)));
        if (c.verdict == sim::Verdict::SameAsBaseline ||
            c.verdict == sim::Verdict::SameAsLastBoost) {
            EXPECT_EQ(o.other, Player) << "whose fraction it was";
            EXPECT_EQ(o.otherMs, 11000);
            EXPECT_EQ(o.otherHealth, c.last);
        }
        if (c.verdict == sim::Verdict::Baseline) {
            EXPECT_EQ(o.other, Wolf) << "the wolf took the baseline itself";
            EXPECT_EQ(model.lastHealthActor, Wolf);
            EXPECT_TRUE(model.lastHealthIsBaseline);
        }
        // Holds also where the case began with a baseline: the boost takes over the actor and
        // clears the flag.
        if (c.boosts > 0) {
            EXPECT_EQ(model.lastHealthActor, Wolf) << "the boost sets the last fraction";
            EXPECT_FALSE(model.lastHealthIsBaseline);
        }
    }
}

// A roster overflow: the first of 50 listings in one pass loses its cell to the 50th.
TEST(PassRules, AListingOverwrittenInTheRosterIsNamedWithTheActorThatTookItsCell) {
    sim::Cast cast;
    // Actor 0 is the player and 1 to 50 are the sentries, one more than the roster can keep in a
    // pass.
    for (uint32_t i = 0; i <= 50; ++i)
        Enter(cast, Player + i, 0x14 + i, i == 0 ? "Player" : "Sentry " + std::to_string(i), 1.0f);
    const std::vector<sim::Interval> combat;
    const sim::RuleWorld world{cast, Player, 0, combat};
    PassRecord pass;
    PluginModel model;
    On(pass, true);
    InWindow(pass, model);
    for (uint32_t k = 0; k < 180; ++k)
        pass.found.push_back(k < 50 ? Player + 1 + k : Player);
    pass.listings = 50;
    // One read for each listing that kept its cell: 50 less the overwritten one. A health of 1.0
    // is outside the band, so each visit stops at its first read.
    pass.healthReads.assign(49, 1.0f);
    const sim::PassVerdict v = sim::JudgePass(pass, model, world);
    ASSERT_EQ(v.outcomes.size(), 50u) << "one outcome a listing";
    EXPECT_EQ(v.outcomes[0].verdict, sim::Verdict::Overwritten);
    EXPECT_EQ(v.outcomes[0].actor, Player + 1);
    EXPECT_EQ(v.outcomes[0].other, Player + 50);
    for (size_t i = 1; i < v.outcomes.size(); ++i)
        EXPECT_EQ(v.outcomes[i].verdict, sim::Verdict::OutsideBand) << i;
}

// A replay does not redo the plugin's writes to the settings file: the toggle's text and
// the gate's state are taken as the trace shows them; the count of texts still counts.
TEST(PassRules, AReplayJudgesOnlyWhatAReplayCanShow) {
    const sim::Cast cast = MakeCast();
    const std::vector<sim::Interval> combat;
    // Not const, unlike in the other tests: the replay flag is turned off further down to judge
    // the same record as played.
    sim::RuleWorld world{cast, Player, 0, combat};
    world.replay = true;
    PassRecord off;
    off.keyDownAtStart = true;
    off.stateReadAfterToggle = true; // the file still holds 0: the write was not redone
    off.toggleTexts = {sim::InactivatedText};
    off.calls = 1;
    PluginModel model;
    sim::PassVerdict v = sim::JudgePass(off, model, world);
    EXPECT_EQ(v.why, "");
    EXPECT_EQ(v.expectedToggleText, nullptr) << "no text expected of a replay";
    EXPECT_EQ(v.kind, PassKind::BehaviourOff) << "off, as the trace shows";
    EXPECT_EQ(v.budget, 1u);

    // A copy with the key still down but no text and no call, which shows that a replay still
    // requires one text, whichever it is.
    PassRecord silent = off;
    silent.toggleTexts.clear();
    silent.calls = 0;
    v = sim::JudgePass(silent, model, world);
    EXPECT_EQ(v.why, "the key was down, so the pass should show one toggle's text");

    // As played, the state after the toggle is 0, which does not go with the inactivated text, and
    // the gate's 0 does not go with a behaviour that never ran.
    world.replay = false;
    v = sim::JudgePass(off, model, world);
    EXPECT_NE(v.why, "") << "played, the same pass differs";
}

TEST(PassRules, TheBoostRuleTable) {
    // The values fit skill + 20 * (1 - health), held to 160: 50 + 15 = 65, while 150 + 18 = 168 is
    // cut to 160. The cap bears on the result, so a skill of 170 comes out lower than it went in.
    EXPECT_EQ(sim::BoostedSkill(50, 0.25f), 65.0f);
    EXPECT_EQ(sim::BoostedSkill(150, 0.1f), 160.0f);
    EXPECT_EQ(sim::BoostedSkill(160, 0.2f), 160.0f);
    EXPECT_EQ(sim::BoostedSkill(170, 0.2f), 160.0f);
    EXPECT_EQ(sim::BoostedSkill(40, 0.3f), 54.0f);
    EXPECT_EQ(sim::BoostedSkill(100, 0.06f), 118.8f);
    // A health of 0 is outside the band but still gets a value: BoostedSkill leaves the band to
    // InBand.
    EXPECT_EQ(sim::BoostedSkill(10, 0.0f), 30.0f);
    // The band begins between 0.04 and 0.06 and ends between 0.34 and 0.36; these samples keep
    // clear of the exact edges.
    for (float h : {0.0f, 0.04f, 0.36f, 1.0f})
        EXPECT_FALSE(sim::InBand(h)) << h;
    for (float h : {0.06f, 0.2f, 0.34f})
        EXPECT_TRUE(sim::InBand(h)) << h;
}

} // namespace
