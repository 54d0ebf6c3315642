// The examination of the roster and the boost of wounded actors, against the
// simulated world as the in-process engine.
#include "behaviour/SkillBoost.h"
#include "behaviour/ActorSweep.h"
#include "behaviour/CarriedState.h"
#include "behaviour/ControlLoop.h"
#include "sim/world/World.h"
#include "tests/behaviour/BehaviourTestSupport.h"
#include "tests/support/InProcessEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The order in which a boost writes the skills. It differs from the order of reading, so the two
// lists are kept apart although they hold the same eleven names.
const std::vector<std::string> BoostOrder = {
    "onehanded", "block",       "marksman",    "lightarmor",  "heavyarmor", "twohanded",
    "illusion",  "destruction", "conjuration", "restoration", "alteration",
};
// The order in which a boost reads the skills; all eleven are read before the first is written.
const std::vector<std::string> ReadOrder = {
    "twohanded",  "restoration", "onehanded",   "marksman", "lightarmor", "illusion",
    "heavyarmor", "destruction", "conjuration", "block",    "alteration",
};

// Runs the examination against a world that holds only the player until a test adds actors. The
// roster, the baseline flag and the latest fraction are global, so SetUp rewinds them to keep one
// test from feeding the next.
class SkillBoostTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetBehaviourState();
        world.AddPlayer("Player", 0x14, {0, 0, 0});
        sim::InstallInProcessEngine(world);
    }
    void TearDown() override {
        EXPECT_EQ(world.ErrorCount(), 0u) << "the plugin misused the engine";
        EXPECT_TRUE(world.LiveStrings().empty()) << "a host string outlived its call";
    }

    // A listed actor whose skills all stand at `skill`. The world's actors move
    // when one is added: look them up afterwards with Actor().
    void AddWounded(const std::string& name, uint32_t formId, float health, float skill = 50.0f) {
        sim::SimActor& actor = world.AddActor(name, formId, {100, 0, 0});
        actor.health = health;
        for (const std::string& skillName : BoostOrder)
            actor.values[skillName] = skill;
        // Takes the first free cell from 1 on, so two calls fill cells 1 and 2 and the examination
        // meets the actors in the order they were added. With no free cell the actor stays
        // unlisted, and nothing reports it.
        for (uint32_t& cell : ActorRoster)
            if (&cell != &ActorRoster[0] && cell == 0) {
                cell = formId;
                break;
            }
    }
    // The lookup's result is dereferenced unchecked, so the form id must belong to an actor
    // already added.
    sim::SimActor& Actor(uint32_t formId) { return *world.FindByFormId(formId); }

    // The baseline is taken already, and the latest boost used a fraction that no
    // test uses.
    void PastBaseline() {
        // Without this, the first actor found in the band would only set the baseline, and a test
        // that expects a boost on the first visit would see none.
        NeedHealthBaseline = 0;
        LastHealthPct = 0.9f;
    }

    // Counts the warnings, which stand for boosts because each boost ends with one.
    size_t Boosts() const {
        size_t notes = 0;
        for (const std::string& text : Notices(world))
            notes += text == "Be Careful!" ? 1 : 0;
        return notes;
    }

    sim::World world;
};

TEST_F(SkillBoostTest, HealthBandIsStrictAndRejectsNaN) {
    struct Row {
        const char* name;
        float health;
        bool boosted;
    };
    // The limits are doubles. 0.05f is about 0.0500000007 and 0.35f about 0.349999994, so both lie
    // just inside. Limits rounded to float would equal these two values, and the strict comparison
    // would reject them.
    const Row rows[] = {
        {"the float nearest 0.05 (just above the double)", 0.05f, true},
        {"the next float below it", std::nextafterf(0.05f, 0.0f), false},
        {"the float nearest 0.35 (just below the double)", 0.35f, true},
        {"the next float above it", std::nextafterf(0.35f, 1.0f), false},
        {"inside", 0.2f, true},
        {"0", 0.0f, false},
        {"0.5", 0.5f, false},
        {"1", 1.0f, false},
        {"NaN", std::nanf(""), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetBehaviourState();
        PastBaseline();
        // Each row gets a world of its own, so its call counts start at zero.
        sim::World here;
        here.AddPlayer("Player", 0x14, {0, 0, 0});
        sim::SimActor& actor = here.AddActor("Wolf", 0x2001, {100, 0, 0});
        actor.health = row.health;
        sim::InstallInProcessEngine(here);
        // The cell is filled by hand because AddWounded would put the actor into the fixture's
        // world instead of this one.
        ActorRoster[1] = 0x2001;

        ExamineRoster(ActorRoster);

        EXPECT_EQ(CountCalls(here, "Actor.ForceActorValue"), row.boosted ? 11u : 0u);
        EXPECT_EQ(Notices(here).size(), row.boosted ? 1u : 0u);
        // An actor outside the band costs one lookup and one read.
        EXPECT_EQ(CountCalls(here, "Game.GetForm"), 1u);
        // A boosted actor is read twice: once for the band and once more for the fraction that
        // sets the bonus.
        EXPECT_EQ(CountCalls(here, "Actor.GetActorValuePercentage"), row.boosted ? 2u : 1u);
        EXPECT_EQ(InHealthBand(row.health), row.boosted);
        EXPECT_EQ(here.ErrorCount(), 0u);
    }
    // The last row's world is gone by now, so the engine has to be pointed back at the fixture's.
    sim::InstallInProcessEngine(world);
}

TEST_F(SkillBoostTest, RaiseSkillTable) {
    struct Row {
        float value, health, expected;
    };
    // The bonus is 20 * (1 - health), and the sum is capped at 160. Health 0.25 gives 15 points,
    // so 50 becomes 65; 0.06 gives 18.8, so 100 becomes 118.8.
    const Row rows[] = {
        {50, 0.25f, 65},      {150, 0.1f, 160}, // 168 capped
        {160, 0.2f, 160},                       // at the cap: left alone
        {170, 0.2f, 160},                       // above: brought down to the cap
        {40, 0.3f, 54},                         // a bonus a hair under 14 rounds to 54 when stored
        {100, 0.06f, 118.8f}, {50, 0.0f, 70},
        {25, 0.34f, 38.2f}, // rounded once; float steps would give the float below 38.2
    };
    for (const Row& row : rows) {
        // RaiseSkill takes the fraction from this variable, not from a parameter, and changes its
        // argument in place.
        CurHealthPct = row.health;
        float value = row.value;
        RaiseSkill(value);
        EXPECT_EQ(value, row.expected) << row.value << " at " << row.health;
    }
    CurHealthPct = 0.2f;
    float nan = std::nanf("");
    // Comparisons with NaN are false, so the cap does not replace it with 160.
    RaiseSkill(nan);
    EXPECT_TRUE(std::isnan(nan)) << "the cap leaves a value that is not a number alone";
    EXPECT_EQ(CountCalls(world, ""), 0u) << "RaiseSkill asks the game nothing";
}

TEST_F(SkillBoostTest, OneBoostReadsRaisesForcesThenWarns) {
    PastBaseline();
    AddWounded("Wolf", 0x2001, 0.2f);
    sim::SimActor& wolf = Actor(0x2001);
    // Every skill starts at a different value, so a result written under the wrong name would
    // show. The highest, 110, stays below the cap after 16 points; block is set to 150 to run into
    // it.
    for (size_t row = 0; row < BoostOrder.size(); ++row)
        wolf.values[BoostOrder[row]] = 100.0f + float(row);
    wolf.values["block"] = 150.0f;

    ExamineRoster(ActorRoster);

    std::vector<std::string> lines;
    std::vector<const sim::Event*> calls = CallsOf(world);
    for (const sim::Event* call : calls)
        lines.push_back(CallName(*call) + " " + call->text);
    // The first health read tests the band, the second sets the bonus. A baseline read would make
    // a third, but PastBaseline has ruled it out.
    std::vector<std::string> expected = {"Game.GetForm ", "Actor.GetActorValuePercentage health",
                                         "Actor.GetActorValuePercentage health"};
    for (const std::string& name : ReadOrder)
        expected.push_back("Actor.GetActorValue " + name);
    for (const std::string& name : BoostOrder)
        expected.push_back("Actor.ForceActorValue " + name);
    expected.push_back("Debug.Notification Be Careful!");
    EXPECT_EQ(lines, expected);

    // 0.2 gives 16 points: 100 + row + 16, and block 150 + 16 capped.
    for (size_t row = 0; row < BoostOrder.size(); ++row) {
        const float want = BoostOrder[row] == "block" ? 160.0f : 116.0f + float(row);
        EXPECT_EQ(wolf.values[BoostOrder[row]], want) << BoostOrder[row];
        // Three opening calls and eleven reads come first, so the writes begin at index 14. In a
        // write, cell 0 holds the actor's handle and cell 2 the new value as float bits.
        EXPECT_EQ(CellFloat(*calls[3 + 11 + row], 2), want) << BoostOrder[row];
        EXPECT_EQ(calls[3 + 11 + row]->cells[0], wolf.handle);
    }
    EXPECT_EQ(calls[0]->cells[1], 0x2001u);
    EXPECT_EQ(LastHealthPct, 0.2f);
}

TEST_F(SkillBoostTest, FirstActorInTheBandTakesTheBaseline) {
    AddWounded("Wolf", 0x2001, 0.2f);
    sim::SimActor& wolf = Actor(0x2001);
    // The baseline read stores 0.2 as the latest fraction. The re-read is then compared with it,
    // finds no change, and the boost is skipped.
    ExamineRoster(ActorRoster);
    EXPECT_EQ(CountCalls(world, "Actor.GetActorValuePercentage"), 3u)
        << "first read, baseline, re-read";
    EXPECT_EQ(Boosts(), 0u) << "baseline and re-read agree: no boost, no warning";
    EXPECT_EQ(NeedHealthBaseline, 0);
    EXPECT_EQ(LastHealthPct, 0.2f);
    EXPECT_EQ(wolf.values["onehanded"], 50.0f);

    // The baseline is never taken again: the next visit reads twice, and a changed
    // fraction boosts.
    world.ClearEvents();
    // 0.25 differs from the stored 0.2 and is worth 15 points, which takes 50 to 65.
    wolf.health = 0.25f;
    ExamineRoster(ActorRoster);
    EXPECT_EQ(CountCalls(world, "Actor.GetActorValuePercentage"), 2u);
    EXPECT_EQ(Boosts(), 1u);
    EXPECT_EQ(wolf.values["onehanded"], 65.0f);
}

TEST_F(SkillBoostTest, BaselineThatDiffersFromTheReReadBoosts) {
    AddWounded("Wolf", 0x2001, 0.2f);
    sim::SimActor& wolf = Actor(0x2001);
    // The three answers go to the band check, the baseline and the re-read, in that order. 0.25
    // differs from the baseline 0.2, so the actor is boosted by 15 points; using the first read
    // would give 16.
    world.ScriptHealthReads(wolf, {0.2f, 0.2f, 0.25f});
    ExamineRoster(ActorRoster);
    EXPECT_EQ(Boosts(), 1u);
    EXPECT_EQ(LastHealthPct, 0.25f);
    EXPECT_EQ(wolf.values["onehanded"], 65.0f) << "the re-read, not the first read, sets the bonus";
}

TEST_F(SkillBoostTest, ReReadIsNotHeldToTheBand) {
    PastBaseline();
    AddWounded("Wolf", 0x2001, 0.2f);
    sim::SimActor& wolf = Actor(0x2001);
    // The 0.2 admits the actor. The 0.0 would fail the band check, but as a re-read it is only
    // compared with the latest boost's fraction and then used for the bonus.
    world.ScriptHealthReads(wolf, {0.2f, 0.0f});
    ExamineRoster(ActorRoster);
    EXPECT_EQ(Boosts(), 1u);
    EXPECT_EQ(wolf.values["onehanded"], 70.0f) << "a re-read of 0 gives the full 20 points";

    world.ClearEvents();
    world.ScriptHealthReads(wolf, {0.3f, 0.0f}); // the re-read equals the latest boost's fraction
    ExamineRoster(ActorRoster);
    EXPECT_EQ(Boosts(), 0u);
    EXPECT_EQ(wolf.values["onehanded"], 70.0f);
}

TEST_F(SkillBoostTest, TwoWoundedActorsAreBoostedOnEveryPass) {
    PastBaseline();
    AddWounded("Wolf", 0x2001, 0.2f);
    AddWounded("Bear", 0x2002, 0.1f);
    sim::SimActor& wolf = Actor(0x2001);
    sim::SimActor& bear = Actor(0x2002);
    // One LastHealthPct serves all actors. The bear leaves it at 0.1, so the wolf's 0.2 differs on
    // the next pass, and after the wolf's boost the bear's 0.1 differs again. Both are boosted
    // each time although neither one's health has changed.
    for (int pass = 1; pass <= 3; ++pass) {
        world.ClearEvents();
        ExamineRoster(ActorRoster);
        EXPECT_EQ(Boosts(), 2u) << "pass " << pass;
        EXPECT_EQ(LastHealthPct, 0.1f) << "the second actor's fraction, pass " << pass;
    }
    EXPECT_EQ(wolf.values["onehanded"], 50.0f + 3 * 16.0f);
    EXPECT_EQ(bear.values["onehanded"], 50.0f + 3 * 18.0f);

    // They keep climbing to the cap and stay there.
    for (int pass = 0; pass < 10; ++pass)
        ExamineRoster(ActorRoster);
    // Seven boosts are enough: 50 + 7 * 16 = 162 and 50 + 7 * 18 = 176, both cut to 160. Thirteen
    // have run by now, so the later ones left the cap in place.
    EXPECT_EQ(wolf.values["alteration"], 160.0f);
    EXPECT_EQ(bear.values["alteration"], 160.0f);
}

TEST_F(SkillBoostTest, EqualFractionsBoostOnlyTheFirst) {
    PastBaseline();
    AddWounded("Wolf", 0x2001, 0.2f);
    AddWounded("Bear", 0x2002, 0.2f);
    sim::SimActor& wolf = Actor(0x2001);
    sim::SimActor& bear = Actor(0x2002);
    // The wolf's boost stores 0.2, and the bear's equal fraction then counts as no change,
    // although the bear itself was never boosted.
    ExamineRoster(ActorRoster);
    EXPECT_EQ(Boosts(), 1u);
    EXPECT_EQ(wolf.values["onehanded"], 66.0f);
    EXPECT_EQ(bear.values["onehanded"], 50.0f);

    // Neither has changed since the latest boost, so neither is boosted again.
    world.ClearEvents();
    ExamineRoster(ActorRoster);
    EXPECT_EQ(Boosts(), 0u);
}

TEST_F(SkillBoostTest, EmptyCellsCostNothing) {
    PastBaseline();
    // SetUp left every cell at 0, and such cells are skipped before any lookup.
    ExamineRoster(ActorRoster);
    EXPECT_EQ(CountCalls(world, ""), 0u);

    // Cell 0 is visited like the others, although the sweep never fills it.
    AddWounded("Wolf", 0x2001, 0.2f);
    sim::SimActor& wolf = Actor(0x2001);
    // AddWounded listed the wolf in cell 1. Moving the entry leaves cell 0 as the only filled one,
    // so the boost below can come from nowhere else.
    ActorRoster[1] = 0;
    ActorRoster[0] = 0x2001;
    ExamineRoster(ActorRoster);
    EXPECT_EQ(Boosts(), 1u);
    EXPECT_EQ(wolf.values["onehanded"], 66.0f);
    ActorRoster[0] = 0;
}

} // namespace
