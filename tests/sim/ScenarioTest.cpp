// Scenario files and the world a scenario makes, in-process.
#include "sim/run/BuildWorld.h"
#include "sim/run/Crowd.h"
#include "sim/scenario/Scenario.h"
#include "sim/world/World.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(Scenarios, EveryBundledScenarioParsesAndDescribesItself) {
    for (const char* name : {"default", "long-fight", "climbing", "no-settings", "crowd"}) {
        SCOPED_TRACE(name);
        const sim::Scenario s =
            sim::LoadScenario(WinPath(std::string(ZARVOK_SCENARIOS) + "/" + name + ".toml"));
        EXPECT_EQ(s.name, name);
        EXPECT_FALSE(s.description.empty());
        EXPECT_FALSE(s.combat.empty());
    }
}

TEST(Scenarios, TheWorldFollowsPathsHealthAndCombat) {
    const sim::Scenario s = sim::ParseScenario(R"(
frame_ms = 10
duration = 5
[player]
path = [[0, 0, 0, 0], [2, 200, 0, 0]]
[[combat]]
start = 1
end = 3
[[actor]]
name = "Wolf"
form_id = 0x99
position = [100, 100]
health = [[0, 1.0], [1.5, 0.25]]
skills = { onehanded = 40 }
[[crowd]]
name = "Deer"
count = 50
form_id = 0x5000
center = [1000, 1000, 0]
radius = 300
)",
                                               "unit.toml");
    sim::World world;
    sim::WorldOptions options;
    sim::BuildWorld(s, world, options);
    ASSERT_EQ(world.Actors().size(), 52u);
    EXPECT_TRUE(world.SpatialIndexEnabled());
    const uint32_t wolf = world.FindByFormId(0x99)->handle;
    EXPECT_EQ(world.FindByHandle(wolf)->values["onehanded"], 40.0f);
    for (const sim::SimActor& deer : world.Actors())
        if (deer.name.rfind("Deer", 0) == 0) {
            const double dx = deer.position.x - 1000.0, dy = deer.position.y - 1000.0;
            EXPECT_LE(std::sqrt(dx * dx + dy * dy), 300.5);
        }
    EXPECT_FALSE(world.combatAt(999));
    EXPECT_TRUE(world.combatAt(1000));
    EXPECT_FALSE(world.combatAt(3000));
    while (world.nowMs < 1000)
        world.WaitMs(0);
    EXPECT_NEAR(world.Player().position.x, 100.0f, 1.0f);
    EXPECT_EQ(world.FindByHandle(wolf)->health, 1.0f);
    while (world.nowMs < 1500)
        world.WaitMs(0);
    EXPECT_EQ(world.FindByHandle(wolf)->health, 0.25f);
    while (world.nowMs < 2500)
        world.WaitMs(0);
    EXPECT_EQ(world.Player().position.x, 200.0f);
    // The same crowd comes out the same every time.
    EXPECT_EQ(sim::CrowdPositions(s.crowds[0])[7].x, sim::CrowdPositions(s.crowds[0])[7].x);
}

TEST(Scenarios, ErrorsNameTheLineAndColumn) {
    try {
        sim::ParseScenario(
            "duration = 10\n[[actor]]\nname = \"A\"\nform_id = 5\n  postion = [1, 2]\n", "x.toml");
        FAIL() << "no error";
    } catch (const sim::ScenarioError& e) {
        EXPECT_EQ(e.line, 5);
        EXPECT_EQ(e.column, 3);
        EXPECT_NE(e.message.find("unknown key \"postion\""), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind("x.toml:5:3: error: ", 0), 0u) << e.what();
    }
}

} // namespace
