// Every bundled scenario plays with the real plugin: no engine error, every pass within
// its call budget, every boost by the rule, and what each scenario says it shows.
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using nlohmann::json;

struct Bundled {
    const char* name;
    std::function<void(const json&)> shows;
};

size_t BoostsOf(const json& account, const std::string& actor) {
    size_t n = 0;
    for (const json& b : account["boosts"])
        n += b["actor"] == actor;
    return n;
}

const Bundled Scenarios[] = {
    {"long-fight",
     [](const json& a) {
         // Boosted in the first 45 s of the first fight and again in the second fight; the
         // wound at 70 s, after the window closed, brings none.
         for (const json& b : a["boosts"]) {
             const double t = b["t"];
             EXPECT_TRUE(t < 50.0 || t > 130.0)
                 << "a boost at " << t << " s, with the window closed";
         }
         EXPECT_EQ(BoostsOf(a, "Frost Wolf"), 3u);
         ASSERT_EQ(a["sweeping"].size(), 2u);
         EXPECT_NEAR(a["sweeping"][0]["end"].get<double>(), 50.0, 1.0);
     }},
    {"climbing",
     [](const json& a) {
         // Both boosted pass after pass until every skill stands at the cap.
         EXPECT_GT(BoostsOf(a, "Tomb Revenant"), 20u);
         EXPECT_GT(BoostsOf(a, "Tomb Warden"), 20u);
         const json& last = a["boosts"].back();
         for (const json& s : last["skills"])
             EXPECT_EQ(s["after"].get<float>(), 160.0f) << s["name"];
     }},
    {"no-settings",
     [](const json& a) {
         EXPECT_TRUE(a["toggles"].empty()) << "no settings file, no hotkey";
         EXPECT_EQ(a["edits"].size(), 2u);
         ASSERT_EQ(a["behaviour_off"].size(), 1u);
         EXPECT_NEAR(a["behaviour_off"][0]["start"].get<double>(), 30.0, 0.6);
         EXPECT_NEAR(a["behaviour_off"][0]["end"].get<double>(), 40.0, 0.6);
         EXPECT_GE(a["boosts"].size(), 2u);
     }},
    {"crowd",
     [](const json& a) {
         // More listings in a sweep than the roster's 49 cells.
         bool overflowed = false;
         for (const json& s : a["budget"]["sweeps"])
             overflowed = overflowed || s["listings"].get<int>() > 49;
         EXPECT_TRUE(overflowed);
         EXPECT_GE(a["boosts"].size(), 1u);
     }},
};

TEST(BundledScenarios, EachPlaysCleanlyAndShowsWhatItSays) {
    for (const Bundled& s : Scenarios) {
        SCOPED_TRACE(s.name);
        const std::string dir = MakeTempDir(std::string("sim-") + s.name);
        const ProcessResult r =
            RunSim({Scenario(s.name), "--out", dir, "--no-trace", "--check-index"});
        EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
        const json account = ReadJson(dir + "\\account.json");
        EXPECT_EQ(account["engine_errors"], 0) << account["errors"].dump();
        EXPECT_EQ(account["budget"]["passes_different"], 0)
            << account["budget"]["differences"].dump(1);
        EXPECT_EQ(account["skills_against_rule"], 0);
        EXPECT_FALSE(account["scenario"]["description"].get<std::string>().empty());
        s.shows(account);
        EXPECT_TRUE(FileExists(dir + "\\report.html"));
        RemoveTree(dir);
    }
}

} // namespace
