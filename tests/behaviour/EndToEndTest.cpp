// The built Zarvok.asi in the simulator host beside the stand-in engine: one
// wounded enemy near the player, from the first pass to the warning.
#include "tests/support/Process.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

// The enemy enters the band at 2 s (its first fraction there is the baseline,
// which boosts nothing) and is hit down to 0.2 at 4 s: every skill gains 16.
const char Scenario[] = R"(name = "one wounded enemy"
description = "A bandit beside the player is hurt to 0.3, then to 0.2, and fights harder."
frame_ms = 16.667
duration = 8.0

[settings]
key = 75
state = 0

[player]
name = "Player"
form_id = 0x14
position = [0, 0, 0]

[[combat]]
start = 1.0
end = 8.0

[[actor]]
name = "Bandit"
form_id = 0x1001
position = [1500, 200, 0]
health = [[0.0, 1.0], [2.0, 0.3], [4.0, 0.2]]
skills = { onehanded = 50, block = 150, marksman = 30, lightarmor = 40, heavyarmor = 170, twohanded = 60, illusion = 10, destruction = 20, conjuration = 15, restoration = 25, alteration = 144 }
)";

TEST(EndToEnd, OneWoundedEnemyIsBoostedAndThePlayerWarned) {
    const std::string dir = MakeTempDir("e2e");
    WriteFileBytes(dir + "\\road.toml", Scenario);
    const ProcessResult run = RunProcess(
        WinPath(ZARVOK_SIM),
        {dir + "\\road.toml", "--plugin", WinPath(ZARVOK_PLUGIN), "--out", dir + "\\run"}, dir);
    const std::string accountText = ReadFileBytes(dir + "\\run\\account.json");
    RemoveTree(dir);
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;

    // What the player of the run reads: the warning and the boosted values.
    EXPECT_NE(run.out.find("Be Careful!"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("onehanded 50->66"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("block 150->160"), std::string::npos) << run.out;

    ASSERT_FALSE(accountText.empty()) << "no account.json";
    const json account = json::parse(accountText);
    EXPECT_EQ(account["engine_errors"], 0);
    ASSERT_EQ(account["boosts"].size(), 1u) << "one boost: the baseline visit boosts nothing";
    const json& boost = account["boosts"][0];
    EXPECT_EQ(boost["actor"], "Bandit");
    EXPECT_FLOAT_EQ(boost["health"].get<float>(), 0.2f);
    // The first examination that reads 0.2 boosts: within one pass in combat of the
    // wound at 4 s (the examination's 500 ms wait and a frame).
    EXPECT_GE(boost["t"].get<double>(), 4.0);
    EXPECT_LE(boost["t"].get<double>(), 4.0 + 0.5 + 0.016667);
    const std::vector<std::pair<std::string, float>> expected = {
        {"onehanded", 66},   {"block", 160},      {"marksman", 46},    {"lightarmor", 56},
        {"heavyarmor", 160}, {"twohanded", 76},   {"illusion", 26},    {"destruction", 36},
        {"conjuration", 31}, {"restoration", 41}, {"alteration", 160},
    };
    for (const auto& [name, after] : expected) {
        bool seen = false;
        for (const json& skill : boost["skills"])
            if (skill["name"] == name) {
                seen = true;
                EXPECT_EQ(skill["after"].get<float>(), after) << name;
            }
        EXPECT_TRUE(seen) << name;
    }
    std::vector<std::string> notices;
    for (const json& note : account["notifications"])
        notices.push_back(note["text"]);
    EXPECT_EQ(notices, std::vector<std::string>{"Be Careful!"});
}

} // namespace
