// A hand edit of the settings file inside a toggle's 500 ms wait: the toggle's text is
// judged by the state right after its write, the behaviour by the state after the wait.
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

TEST(ToggleJudgement, AnEditInsideTheToggleWaitLeavesTheToggleRight) {
    const std::string dir = MakeTempDir("sim-toggle-edit");
    const ProcessResult r =
        RunSim({WinPath(std::string(ZARVOK_TEST_SCENARIOS) + "/edit-inside-toggle-wait.toml"),
                "--out", dir});
    ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;

    // What the plugin did, from the trace: the toggle wrote 1 and said so, then waited;
    // the edit came inside the wait.
    std::vector<std::string> order;
    for (const json& e : ReadJsonLines(dir + "\\trace.jsonl")) {
        if (e["kind"] == "call" && e["function"] == "Notification")
            order.push_back("shown " + e["text"].get<std::string>());
        else if (e["kind"] == "note" && e.value("topic", "") == "settings" && !order.empty())
            order.push_back("state " + std::to_string(e["value"].get<int>()));
        else if (e["kind"] == "wait" && e["ms"] == 500)
            order.push_back("wait 500");
        else if (e["kind"] == "note" && e.value("topic", "") == "edit")
            order.push_back("edit " + std::to_string(e["value"].get<int>()));
    }
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
              (std::vector<std::string>{"shown Zarvok Mod Inactivated!", "state 1", "wait 500",
                                        "edit 0"}));

    const json account = ReadJson(dir + "\\account.json");
    ASSERT_EQ(account["toggles"].size(), 1u);
    const json& toggle = account["toggles"][0];
    EXPECT_EQ(toggle["text"], "Zarvok Mod Inactivated!");
    EXPECT_EQ(toggle["expected_text"], "Zarvok Mod Inactivated!");
    EXPECT_EQ(toggle["state_after"], 1) << "the state right after the toggle's write";
    EXPECT_EQ(account["budget"]["passes_different"], 0) << account["budget"]["differences"].dump(1);
    EXPECT_TRUE(account["behaviour_off"].empty()) << "the edit switched it back on at once";
    EXPECT_EQ(account["settings_state_at_end"], 0);
    EXPECT_FALSE(Contains(r.out, "(expected")) << r.out;
    RemoveTree(dir);
}

} // namespace
