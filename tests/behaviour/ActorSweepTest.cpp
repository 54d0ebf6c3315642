// The sweep around the player: where it looks, what it costs, and how the
// roster fills, against the simulated world as the in-process engine.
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

// Fixture for the sweep tests. The sweep keeps its results in globals (ActorRoster and
// RosterCursor) and reaches the game through the installed engine, so each test starts from reset
// globals and a fresh world. The tests then judge a sweep by the roster, the cursor and the calls
// the world recorded.
class ActorSweepTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetBehaviourState();
        sim::InstallInProcessEngine(world);
    }
    void TearDown() override {
        // Checked after every test in the fixture: no call may have been recorded as a misuse, and
        // cell 0 must still be 0, because listings use cells 1 to 49 only.
        EXPECT_EQ(world.ErrorCount(), 0u) << "the plugin misused the engine";
        EXPECT_EQ(ActorRoster[0], 0u) << "cell 0 was written";
    }

    // An actor standing exactly on sample k's point around a player at the origin.
    sim::SimActor& AddOnSample(int k, uint32_t formId) {
        // The point is worked out for a player at x 0, y 0, and the actor gets height 0. The actor
        // is exactly on the sample only if the player stands at the origin.
        const SamplePoint p = ExpectedSample(k, 0, 0);
        return world.AddActor("OnSample" + std::to_string(k), formId, {p.x, p.y, 0});
    }

    // The identifiers in cell order, with empty cells skipped. It shows what is listed but not
    // where, so tests that care about placement read ActorRoster directly.
    std::vector<uint32_t> Listed() const {
        std::vector<uint32_t> ids;
        for (uint32_t cell : ActorRoster)
            if (cell != 0)
                ids.push_back(cell);
        return ids;
    }

    sim::World world;
};

TEST_F(ActorSweepTest, SamplePointsFollowTheCircleRule) {
    struct Row {
        const char* name;
        sim::Vec3 player;
    };
    const Row rows[] = {
        {"player at the origin", {0, 0, 50}},
        {"player off the origin", {1000.5f, -2000.25f, 317.75f}},
    };
    // Each row gets its own world and reset globals, so the recorded calls belong to one sweep
    // only.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetBehaviourState();
        sim::World here;
        const uint32_t player = here.AddPlayer("Player", 0x14, row.player).handle;
        sim::InstallInProcessEngine(here);
        SweepForActors(player, ActorRoster);

        const std::vector<const sim::Event*> finds = CallsOf(here, "Game.FindClosestActor");
        ASSERT_EQ(finds.size(), 180u);
        int roundedTwice = 0;
        for (int k = 0; k < 180; ++k) {
            SCOPED_TRACE("sample " + std::to_string(k));
            const SamplePoint p = ExpectedSample(k, row.player.x, row.player.y);
            const sim::Event& find = *finds[static_cast<size_t>(k)];
            EXPECT_EQ(find.count, 5);
            // The first cell is expected to be 0; x, y, z and the radius follow it as raw float
            // bits. Comparing bits makes the check exact, with no tolerance for a different
            // rounding.
            EXPECT_EQ(find.cells[0], 0u);
            EXPECT_EQ(find.cells[1], sim::FloatToBits(p.x));
            EXPECT_EQ(find.cells[2], sim::FloatToBits(p.y));
            EXPECT_EQ(find.cells[3], sim::FloatToBits(row.player.z));
            EXPECT_EQ(find.cells[4], sim::FloatToBits(1800.0f));
            // Samples are 2 degrees apart and 3.14 stands for pi: sample 45 is 90 degrees, or 90 *
            // 3.14 / 180 = 1.57 radians. Rounding the offset to float and then adding the player's
            // x rounds twice; the counter notes where that differs from the expected point.
            const double r = (static_cast<double>(2 * k) * 3.14) / 180.0;
            if (static_cast<float>(std::cos(r) * 1800.0) + row.player.x != p.x)
                ++roundedTwice;
        }
        // At the origin, adding 0 cannot round again, so only the other row can tell the two ways
        // apart. If no sample differed there, the bit comparisons above would not notice a sweep
        // that rounds twice.
        if (row.player.x != 0) {
            EXPECT_GT(roundedTwice, 0) << "this position does not tell one rounding from two";
        }
        // The sweep must have freed each host string it created.
        ASSERT_TRUE(here.LiveStrings().empty());
        // `here` is destroyed at the end of this iteration, so the engine is pointed back at the
        // fixture's world before that.
        sim::InstallInProcessEngine(world);
    }
}

TEST_F(ActorSweepTest, LandmarksAroundTheOrigin) {
    const uint32_t player = world.AddPlayer("Player", 0x14, {0, 0, 50}).handle;
    SweepForActors(player, ActorRoster);
    const std::vector<const sim::Event*> finds = CallsOf(world, "Game.FindClosestActor");
    ASSERT_EQ(finds.size(), 180u);
    auto x = [&](int k) { return CellFloat(*finds[static_cast<size_t>(k)], 1); };
    auto y = [&](int k) { return CellFloat(*finds[static_cast<size_t>(k)], 2); };

    EXPECT_EQ(x(0), 1800.0f);
    EXPECT_EQ(y(0), 0.0f);
    EXPECT_EQ(CellFloat(*finds[0], 3), 50.0f);
    // 3.14 falls short of pi, so the quarter and half turns miss the axes.
    EXPECT_NEAR(x(45), 1.433f, 0.001f) << "angle 90 lies off the y axis on the positive x side";
    EXPECT_NEAR(y(45), 1800.0f, 0.001f);
    // The angle is 3.14 radians, whose sine is about 0.00159; times 1800 that gives 2.867 instead
    // of 0.
    EXPECT_NEAR(y(90), 2.867f, 0.001f) << "angle 180 lies off the x axis on the positive y side";
    EXPECT_NEAR(x(90), -1800.0f, 0.01f);
    // 358 * 3.14 / 180 is about 6.2451 radians, some 0.038 short of a full turn, hence -68.5. With
    // an exact pi it would be about -62.8, so this sample shows the shortened pi most clearly.
    EXPECT_NEAR(y(179), -68.5f, 0.05f) << "angle 358 lies well below the x axis";
}

TEST_F(ActorSweepTest, EachSampleReadsXThenYThenZThenSearches) {
    const uint32_t player = world.AddPlayer("Player", 0x14, {5, 6, 7}).handle;
    world.AddActor("Bandit", 0x1001, {1800, 0, 7});
    SweepForActors(player, ActorRoster);

    const std::vector<const sim::Event*> calls = CallsOf(world);
    std::vector<size_t> starts;
    // GetPositionX opens each sample, so its places in the record mark where samples begin. The
    // lookups after a find vary in number, so a fixed stride would not work.
    for (size_t i = 0; i < calls.size(); ++i)
        if (CallName(*calls[i]) == "ObjectReference.GetPositionX")
            starts.push_back(i);
    ASSERT_EQ(starts.size(), 180u);
    for (size_t k = 0; k < starts.size(); ++k) {
        SCOPED_TRACE("sample " + std::to_string(k));
        const size_t i = starts[k];
        ASSERT_LT(i + 3, calls.size());
        EXPECT_EQ(CallName(*calls[i + 1]), "ObjectReference.GetPositionY");
        EXPECT_EQ(CallName(*calls[i + 2]), "ObjectReference.GetPositionZ");
        EXPECT_EQ(CallName(*calls[i + 3]), "Game.FindClosestActor");
        // The three position reads take one argument cell, the handle. They are repeated for every
        // sample, not read once per sweep.
        for (size_t j = i; j < i + 3; ++j) {
            EXPECT_EQ(calls[j]->cells[0], player) << "positions are the player's";
            EXPECT_EQ(calls[j]->count, 1);
        }
    }
}

// What each sample costs, from what the game answered it.
TEST_F(ActorSweepTest, SampleCostsFollowWhatWasFound) {
    const uint32_t player = world.AddPlayer("Player", 0x14, {0, 0, 0}).handle;
    const uint32_t bandit = AddOnSample(45, 0x1001).handle;
    AddOnSample(46, 0x1002);
    SweepForActors(player, ActorRoster);

    const std::vector<const sim::Event*> calls = CallsOf(world);
    int foundPlayer = 0, foundOther = 0, listings = 0;
    // `i` walks the whole record once. Each sample must account for its own calls exactly, so an
    // extra or missing call breaks the checks of the sample after it.
    size_t i = 0;
    for (int k = 0; k < 180; ++k) {
        SCOPED_TRACE("sample " + std::to_string(k));
        ASSERT_LT(i + 3, calls.size());
        ASSERT_EQ(CallName(*calls[i + 3]), "Game.FindClosestActor");
        const uint32_t found = calls[i + 3]->result;
        // Steps past the three position reads and the search, which every sample makes whatever it
        // finds.
        i += 4;
        if (found == player) {
            ++foundPlayer;
            ASSERT_TRUE(i == calls.size() || CallName(*calls[i]) == "ObjectReference.GetPositionX")
                << "a sample that found the player looked something up";
            continue;
        }
        // Counts empty finds as well as actors: a result of 0 is not the player, so it also goes
        // through the lookups.
        ++foundOther;
        // All 49 cells are looked up even when an early one already matches; the membership test
        // does not stop at a hit.
        for (uint32_t cell = 1; cell <= 49; ++cell, ++i) {
            ASSERT_LT(i, calls.size());
            ASSERT_EQ(CallName(*calls[i]), "Game.GetForm") << "lookup of cell " << cell;
            EXPECT_EQ(calls[i]->count, 2);
        }
        // The identifier is asked for only when no cell matched, so this call marks a listing. A
        // sample whose find is already in the roster ends after its 49 lookups.
        if (i < calls.size() && CallName(*calls[i]) == "Form.GetFormID") {
            EXPECT_EQ(calls[i]->cells[0], found);
            ++listings;
            ++i;
        }
    }
    EXPECT_EQ(i, calls.size());
    EXPECT_GT(foundPlayer, 0) << "no sample found the player: the test proves nothing";
    EXPECT_GT(foundOther, 2);
    EXPECT_EQ(listings, 2);
    // Four calls for each sample, 49 more for each find that was not the player, and one for each
    // listing. With 100 such finds and 2 listings that would be 720 + 4900 + 2 = 5622.
    EXPECT_EQ(calls.size(), size_t(4 * 180 + 49 * foundOther + listings));
    for (uint32_t cell : ActorRoster)
        EXPECT_NE(cell, 0x14u) << "the player was listed";
    // The bandit stands on the lower sample, so the sweep comes nearer to it first and it takes
    // cell 1. The roster holds form identifiers, hence the way back to a handle.
    EXPECT_EQ(world.FindByFormId(ActorRoster[1])->handle, bandit);
}

TEST_F(ActorSweepTest, AnActorClosestToManySamplesIsListedOnce) {
    const uint32_t player = world.AddPlayer("Player", 0x14, {0, 0, 0}).handle;
    world.AddActor("Bandit", 0x1001, {1800, 0, 0});
    SweepForActors(player, ActorRoster);

    size_t bySamples = 0;
    // Counts the finds that name an actor other than the player. The bandit is nearer than the
    // player to samples within about 60 degrees of it, so there are far more than the 20 needed to
    // make a single listing meaningful.
    for (const sim::Event* find : CallsOf(world, "Game.FindClosestActor"))
        if (world.FindByHandle(find->result) != nullptr && find->result != player)
            ++bySamples;
    EXPECT_GT(bySamples, 20u);
    EXPECT_EQ(Listed(), std::vector<uint32_t>{0x1001});
    EXPECT_EQ(ActorRoster[1], 0x1001u);
    EXPECT_EQ(CountCalls(world, "Form.GetFormID"), 1u);
    // One listing moved the cursor from cell 1 to cell 2; the repeated finds left it there.
    EXPECT_EQ(RosterCursor, 2u);
}

TEST_F(ActorSweepTest, MembershipAsksTheFormOfEveryCell) {
    const uint32_t player = world.AddPlayer("Player", 0x14, {0, 0, 0}).handle;
    AddOnSample(10, 0x1001);
    SweepForActors(player, ActorRoster);
    // The first sample that found the bandit looked up all 49 cells, empty ones too.
    const std::vector<const sim::Event*> lookups = CallsOf(world, "Game.GetForm");
    // 98 is two full rounds of 49: indices 0 to 48 are the lookups before the bandit was listed,
    // 49 to 97 those of the next find.
    ASSERT_GE(lookups.size(), 98u);
    for (size_t cell = 1; cell <= 49; ++cell)
        EXPECT_EQ(lookups[cell - 1]->cells[1], 0u);
    // Once listed, the next sample's lookups carry the bandit's identifier in cell 1.
    EXPECT_EQ(lookups[49]->cells[1], 0x1001u);
    // Cell c of the second round is at index 48 + c, so cell 2 is at 50 and cell 49 at 97.
    for (size_t cell = 2; cell <= 49; ++cell)
        EXPECT_EQ(lookups[48 + cell]->cells[1], 0u);
}

TEST_F(ActorSweepTest, CursorCarriesOverAndWraps) {
    const uint32_t player = world.AddPlayer("Player", 0x14, {0, 0, 0}).handle;
    // The three actors are 120 degrees apart and the sweep meets them in the order added. Its last
    // samples come round to the first again, which is still listed and so takes no fourth cell.
    AddOnSample(0, 0x1001);
    AddOnSample(60, 0x1002);
    AddOnSample(120, 0x1003);

    SweepForActors(player, ActorRoster);
    EXPECT_EQ(ActorRoster[1], 0x1001u);
    EXPECT_EQ(ActorRoster[2], 0x1002u);
    EXPECT_EQ(ActorRoster[3], 0x1003u);
    EXPECT_EQ(Listed().size(), 3u);

    // Clearing empties the cells but leaves the cursor alone, which is why the next sweep starts
    // at cell 4.
    ClearRoster(ActorRoster);
    SweepForActors(player, ActorRoster);
    EXPECT_EQ(ActorRoster[4], 0x1001u) << "the next pass goes on where the last one stopped";
    EXPECT_EQ(ActorRoster[5], 0x1002u);
    EXPECT_EQ(ActorRoster[6], 0x1003u);
    EXPECT_EQ(Listed().size(), 3u);

    ClearRoster(ActorRoster);
    RosterCursor = 49;
    SweepForActors(player, ActorRoster);
    EXPECT_EQ(ActorRoster[49], 0x1001u);
    EXPECT_EQ(ActorRoster[1], 0x1002u) << "after cell 49 comes cell 1, never cell 0";
    EXPECT_EQ(ActorRoster[2], 0x1003u);
    EXPECT_EQ(RosterCursor, 3u);
}

TEST_F(ActorSweepTest, MoreThanFortyNineListingsOverwriteFromTheFirst) {
    const uint32_t player = world.AddPlayer("Player", 0x14, {0, 0, 0}).handle;
    for (int k = 0; k < 60; ++k)
        AddOnSample(k, 0x2000 + static_cast<uint32_t>(k));
    SweepForActors(player, ActorRoster);

    // Actors 0 to 48 fill cells 1 to 49; actors 49 to 59 then take cells 1 to 11.
    for (uint32_t m = 0; m <= 10; ++m)
        EXPECT_EQ(ActorRoster[1 + m], 0x2000u + 49 + m) << "cell " << 1 + m;
    // Past 180 degrees the samples find no one. With all 49 cells full, no cell's
    // form is the empty value, so the first empty find is listed: its identifier 0
    // empties cell 12. Later empty finds match that cell and list nothing.
    EXPECT_EQ(ActorRoster[12], 0u);
    // Samples within 60 degrees below the x axis find actor 0 again, whose cell was
    // taken meanwhile: it is listed anew, in the next cell.
    EXPECT_EQ(ActorRoster[13], 0x2000u);
    // Cells the second round did not reach keep their first occupant: cell 14 still holds actor
    // 13, 0x200D.
    for (uint32_t cell = 14; cell <= 49; ++cell)
        EXPECT_EQ(ActorRoster[cell], 0x2000u + cell - 1) << "cell " << cell;
    // 60 actors, one empty find and actor 0 a second time make 62 listings.
    EXPECT_EQ(CountCalls(world, "Form.GetFormID"), 62u);
    // 62 listings are one full round of 49 and 13 more, so the next cell is 14.
    EXPECT_EQ(RosterCursor, 14u);
}

TEST_F(ActorSweepTest, AnEmptyFindIsNotListed) {
    // The sweep stands far from everyone: the game's empty value matches the empty
    // cells' forms.
    world.AddPlayer("Player", 0x14, {0, 0, 0});
    // The sweep centres on whatever handle it is given. Around the loner, the player is far
    // outside the 1800 radius, so a sample finds either the loner itself or nothing.
    const uint32_t loner = world.AddActor("Loner", 0x1001, {50000, 0, 0}).handle;
    SweepForActors(loner, ActorRoster);
    size_t empty = 0;
    for (const sim::Event* find : CallsOf(world, "Game.FindClosestActor"))
        empty += find->result == 0 ? 1 : 0;
    EXPECT_GT(empty, 0u);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(CountCalls(world, "Form.GetFormID"), 0u);
    // Nothing was listed, so the cursor has not moved from its first cell.
    EXPECT_EQ(RosterCursor, 1u);
}

} // namespace
