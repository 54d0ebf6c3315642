// The simulated world, in-process: the spatial grid against the plain scan, key presses
// against the passes that poll them, hand edits of the settings file.
#include "sim/world/World.h"
#include "sim/run/Crowd.h"
#include "sim/world/GameFolder.h"
#include "sim/world/SpatialGrid.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// --- Spatial grid ----------------------------------------------------------------------

struct Lcg {
    // The seed fixes the whole sequence, so the seed and query number in a failure message are
    // enough to repeat it.
    uint32_t state;
    float Next(float lo, float hi) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Only the top 24
        // bits are used, as a float holds them exactly: a state of 0x80000000 gives 8388608 /
        // 16777216 = 0.5, the middle of the range.
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

// The linear scan is the reference: both searches get the same query and must name the same
// handle, first on a still world and then after each move.
TEST(SpatialGrid, AnswersLikeThePlainScanOnRandomWorlds) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        sim::World world;
        Lcg r{seed};
        world.AddPlayer("Player", 0x14, {0, 0, 0});
        // Odd seeds crowd the 3000 actors into +-5000 units, even seeds scatter them over +-60000,
        // so both full and mostly empty surroundings are searched.
        const float spread = seed % 2 ? 5000.0f : 60000.0f;
        for (uint32_t i = 0; i < 3000; ++i)
            world.AddActor("A" + std::to_string(i), 0x1000 + i,
                           {r.Next(-spread, spread), r.Next(-spread, spread), r.Next(-300, 300)});
        world.EnableSpatialIndex();
        for (int q = 0; q < 3000; ++q) {
            const float x = r.Next(-spread, spread), y = r.Next(-spread, spread),
                        z = r.Next(-300, 300);
            // Every third query uses the fixed radius 1800; the others range from almost nothing
            // to 9000.
            const float radius = q % 3 == 0 ? 1800.0f : r.Next(0, 9000);
            ASSERT_EQ(world.FindClosestActor(x, y, z, radius),
                      world.FindClosestActorLinear(x, y, z, radius))
                << "seed " << seed << " query " << q;
        }
        // Moving actors keep the grid right, also across many cells.
        for (int step = 0; step < 200; ++step) {
            // The index starts at 1, so steps 0 to 199 move entries 1 to 200 and entry 0 stays
            // where it is. The moves come after the index was enabled, so it has to follow them.
            sim::SimActor& a = world.Actors()[1 + static_cast<size_t>(step) % 2999];
            world.MoveActor(a, {r.Next(-spread, spread), r.Next(-spread, spread), 0});
            const float x = r.Next(-spread, spread), y = r.Next(-spread, spread);
            ASSERT_EQ(world.FindClosestActor(x, y, 0, 1800),
                      world.FindClosestActorLinear(x, y, 0, 1800));
        }
    }
}

// The order of adding matters here: player, East, West, then an actor beyond the range of a 32-bit
// integer.
TEST(SpatialGrid, TiesGoToTheActorAddedFirstAndOddPointsStillWork) {
    sim::World world;
    world.AddPlayer("Player", 0x14, {0, 0, 0});
    const uint32_t first = world.AddActor("East", 0x1001, {100, 0, 0}).handle;
    world.AddActor("West", 0x1002, {-100, 0, 0});
    world.AddActor("Far out", 0x1003, {3.0e9f, 0, 0});
    world.EnableSpatialIndex();
    // The player is at distance 0, while East and West lie exactly on the radius.
    EXPECT_EQ(world.FindClosestActor(0, 0, 0, 100), world.Player().handle);
    // From (0, 50, 0) the player is 50 away and East and West about 112, so the nearest wins
    // without a tie.
    EXPECT_EQ(world.FindClosestActor(0, 50, 0, 1000), world.Player().handle);
    // With the player 500 away, East and West tie for nearest at 100.
    world.MoveActor(world.Player(), {0, 500, 0});
    EXPECT_EQ(world.FindClosestActor(0, 0, 0, 1000), first) << "equal distances: the first added";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each odd value serves once as a coordinate and once as a radius. NaN compares false with
    // everything, so the test asks only that both searches agree, not for a particular answer.
    for (float v : {nan, inf, -inf, 2.0e9f}) {
        EXPECT_EQ(world.FindClosestActor(v, 0, 0, 1800),
                  world.FindClosestActorLinear(v, 0, 0, 1800));
        EXPECT_EQ(world.FindClosestActor(0, 0, 0, v), world.FindClosestActorLinear(0, 0, 0, v));
    }
    EXPECT_EQ(world.FindClosestActor(3.0e9f, 0, 0, 10),
              world.FindClosestActorLinear(3.0e9f, 0, 0, 10));
    // A negative radius matches nothing, and handle 0 stands for no actor.
    EXPECT_EQ(world.FindClosestActor(0, 0, 0, -1), 0u);
}

TEST(SpatialGrid, AWideWorldsCellsSpreadOverTheBuckets) {
    // The bench's large world: 100,000 actors over a disc of 200,000 units, in some 74,000
    // cells. A hash of the row alone put them into 446 buckets, chains of 220.
    sim::Crowd crowd;
    crowd.count = 100000;
    crowd.firstFormId = 0x100000;
    crowd.radius = 200000;
    crowd.seed = 3;
    // With cells 900 units wide the disc covers about 155,000 of them. Scattering 100,000 actors
    // evenly leaves some 47 percent occupied, which is where the 74,000 comes from.
    sim::SpatialGrid grid(900.0);
    const std::vector<sim::Vec3> positions = sim::CrowdPositions(crowd);
    for (uint32_t i = 0; i < positions.size(); ++i)
        grid.Add(i, positions[i]);
    const sim::SpatialGrid::Spread spread = grid.BucketSpread();
    // This must hold before the next checks mean anything: with few occupied cells, short chains
    // would prove little about the hash.
    ASSERT_GT(spread.cells, 70000u);
    // Filled at random, 1 - 1/e of the buckets would hold a cell at one cell a bucket.
    EXPECT_GT(spread.bucketsUsed, spread.cells / 2)
        << spread.cells << " cells in " << spread.bucketsUsed << " of " << spread.buckets;
    EXPECT_LE(spread.longestChain, 10u);
}

// --- Key presses ---------------------------------------------------------------------------

bool KeyDown(uint8_t key) {
    // The high bit says that the key is down. The low bit is the toggle state, which can stay set
    // after release, so it is masked out.
    return (GetKeyState(key) & 0x8000) != 0;
}

// Passes like the plugin's: poll at the start, then the waits of an in-combat pass.
std::vector<bool> PollPasses(sim::World& world, int passes, bool inCombat) {
    std::vector<bool> seen;
    for (int i = 0; i < passes; ++i) {
        seen.push_back(KeyDown(0x4B));
        if (inCombat)
            world.WaitMs(500);
        // Even a zero wait moves the world on by a frame; the held-key test counts on passes 20 ms
        // apart at frameMs 20.
        world.WaitMs(0);
    }
    return seen;
}

TEST(KeyPresses, ShortPressIsSeenByExactlyOnePass) {
    for (bool inCombat : {false, true}) {
        SCOPED_TRACE(inCombat ? "in combat" : "out of combat");
        sim::World world;
        world.frameMs = 16.0;
        // The press lasts 1 ms, far less than a 16 ms frame or a 500 ms combat wait, so it begins
        // and ends between two polls and must still be reported.
        world.ScheduleKeyPress(0x4B, 1000, 1);
        // Out of combat, 200 passes of 16 ms reach 3200 ms, well past the press at 1000 ms.
        const std::vector<bool> seen = PollPasses(world, 200, inCombat);
        int count = 0;
        for (bool s : seen)
            count += s;
        // A count of 0 would be a lost press, and 2 or more one press acted on repeatedly.
        EXPECT_EQ(count, 1);
        EXPECT_FALSE(KeyDown(0x4B));
    }
}

TEST(KeyPresses, HeldKeyIsSeenByEveryPassWhileHeld) {
    sim::World world;
    world.frameMs = 20.0;
    world.ScheduleKeyPress(0x4B, 200, 200); // down at 200 ms, up at 400 ms
    // 40 passes of 20 ms cover 0 to 780 ms, so there are polls before the press and after the
    // release too.
    const std::vector<bool> seen = PollPasses(world, 40, false);
    int count = 0;
    for (bool s : seen)
        count += s;
    EXPECT_EQ(count, 10); // the passes starting at 200, 220, ..., 380 ms
}

// --- Settings edits -------------------------------------------------------------------

class SettingsFile : public testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempDir("sim-settings");
        path = dir + "\\Zarvok.ini";
    }
    void TearDown() override { RemoveTree(dir); }
    std::string Edit(const std::string& before, int32_t state) {
        // An empty `before` writes nothing, which leaves the file absent in a fresh folder instead
        // of making an empty one.
        if (!before.empty())
            WriteFileBytes(path, before);
        sim::EditSettingsState(path, state);
        return ReadFileBytes(path);
    }
    std::string dir, path;
};

TEST_F(SettingsFile, StateEditKeepsEverythingElse) {
    // The value is replaced in place, the space after the equals sign goes, and the CRLF endings
    // stay.
    EXPECT_EQ(Edit("[main]\r\nstate= 0\r\nkey=75\r\n", 5), "[main]\r\nstate=5\r\nkey=75\r\n");
    // Section and key match in any letter case. The edited line is rewritten as "state=0", while
    // the header keeps its spelling and the file its LF endings.
    EXPECT_EQ(Edit("; mine\n[Main]\nkey=75\nState = 1\n", 0), "; mine\n[Main]\nkey=75\nstate=0\n");
    // A missing key goes directly under its section header, not at the end.
    EXPECT_EQ(Edit("[main]\r\nkey=75\r\n", 1), "[main]\r\nstate=1\r\nkey=75\r\n");
    // Without a [main] section one is appended, after ending the last line that had no newline.
    EXPECT_EQ(Edit("[other]\nx=1", 1), "[other]\nx=1\n[main]\nstate=1\n");
    EXPECT_EQ(sim::ReadSettingsInt(path, "state"), 1);
}

TEST_F(SettingsFile, StateEditOfNoFileMakesOne) {
    EXPECT_EQ(Edit("", 1), "[main]\r\nstate=1\r\n");
    EXPECT_EQ(sim::ReadSettingsInt(path, "state"), 1);
    sim::RemoveSettingsFile(path);
    EXPECT_FALSE(FileExists(path));
    // A missing file reads as 0, not as an error.
    EXPECT_EQ(sim::ReadSettingsInt(path, "state"), 0);
}

} // namespace
