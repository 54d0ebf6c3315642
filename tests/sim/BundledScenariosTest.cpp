// Every bundled scenario plays with the real plugin: no engine error, every pass within
// its call budget, every boost by the rule, and what each scenario says it shows.
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

struct Bundled {
    const char* name;
    std::function<void(const json&)> shows;
};

// The bundled scenarios' frame, and a pass in combat: the examination's wait and a frame.
constexpr double FrameSeconds = 0.016667;
constexpr double CombatPassSeconds = 0.5 + FrameSeconds;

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
         // Closed by the first pass at or after 50 s (45 s after the fight began).
         EXPECT_GE(a["sweeping"][0]["end"].get<double>(), 50.0);
         EXPECT_LE(a["sweeping"][0]["end"].get<double>(), 50.0 + CombatPassSeconds);
     }},
    {"climbing",
     [](const json& a) {
         // Both boosted pass after pass until every skill stands at the cap.
         EXPECT_GT(BoostsOf(a, "Tomb Revenant"), 20u);
         EXPECT_GT(BoostsOf(a, "Tomb Warden"), 20u);
         const json& last = a["boosts"].back();
         for (const json& s : last["skills"])
             EXPECT_EQ(s["after"].get<float>(), 160.0f) << s["name"];
         // The one pass each where the roster's cursor wrapped between them.
         ASSERT_EQ(a["actors"].size(), 2u);
         for (const json& actor : a["actors"])
             EXPECT_EQ(actor["verdicts"]["same_as_last_boost"], 1) << actor["name"];
     }},
    {"no-settings",
     [](const json& a) {
         EXPECT_TRUE(a["toggles"].empty()) << "no settings file, no hotkey";
         EXPECT_EQ(a["edits"].size(), 2u);
         ASSERT_EQ(a["behaviour_off"].size(), 1u);
         // The edit at 30 s lands within a pass in combat, read by the pass after it; the
         // one at 40 s, with the behaviour off, within a frame.
         const json& off = a["behaviour_off"][0];
         EXPECT_GE(off["start"].get<double>(), 30.0);
         EXPECT_LE(off["start"].get<double>(), 30.0 + CombatPassSeconds + FrameSeconds);
         EXPECT_GE(off["end"].get<double>(), 40.0);
         EXPECT_LE(off["end"].get<double>(), 40.0 + FrameSeconds);
         EXPECT_GE(a["boosts"].size(), 2u);
     }},
    {"crowd",
     [](const json& a) {
         // More listings in a sweep than the roster's 49 cells: the market guard's listing
         // is overwritten every time, and only the captain is boosted.
         bool overflowed = false;
         for (const json& s : a["budget"]["sweeps"])
             overflowed = overflowed || s["listings"].get<int>() > 49;
         EXPECT_TRUE(overflowed);
         EXPECT_EQ(BoostsOf(a, "Guard Captain"), 1u);
         EXPECT_EQ(a["boosts"].size(), 1u);
         bool guard = false;
         for (const json& actor : a["actors"])
             if (actor["name"] == "Market Guard") {
                 guard = true;
                 EXPECT_GT(actor["listings"].get<int>(), 0);
                 EXPECT_EQ(actor["verdicts"]["overwritten"], actor["listings"]);
             }
         EXPECT_TRUE(guard) << "the market guard is listed";
     }},
};

const char* const AllBundled[] = {"default", "long-fight", "climbing", "no-settings", "crowd"};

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

// A replay of each bundled scenario's trace: judged as a replay, it finds no pass that
// differs and names once what it cannot judge; the verdicts come from the game's answers,
// which a replay gives again, so they are the run's. Both accounts fit 80 columns.
TEST(BundledScenarios, EachReplaysAsAReplayAndEachAccountFitsTheScreen) {
    const std::string dir = MakeTempDir("sim-replays");
    std::vector<std::vector<std::string>> record, replay;
    for (const char* name : AllBundled) {
        const std::string out = dir + "\\" + name;
        record.push_back({Scenario(name), "--out", out + "\\recorded"});
        replay.push_back({Scenario(name), "--out", out + "\\replayed", "--replay",
                          out + "\\recorded\\trace.jsonl"});
    }
    const std::vector<ProcessResult> recorded = RunSimEach(record);
    const std::vector<ProcessResult> replayed = RunSimEach(replay);
    for (size_t i = 0; i < std::size(AllBundled); ++i) {
        SCOPED_TRACE(AllBundled[i]);
        const std::string out = dir + "\\" + AllBundled[i];
        ASSERT_EQ(recorded[i].exitCode, 0u) << recorded[i].err;
        ASSERT_EQ(replayed[i].exitCode, 0u) << replayed[i].out << replayed[i].err;
        for (const auto& [r, folder] : {std::make_pair(&recorded[i], out + "\\recorded"),
                                        std::make_pair(&replayed[i], out + "\\replayed")}) {
            for (const std::string& line : TooWide(r->out, TerminalColumns, OutputFiles(folder)))
                ADD_FAILURE() << "wider than the terminal: " << line;
            // A line breaks between words, never between a number and its unit.
            std::smatch broken;
            EXPECT_FALSE(
                std::regex_search(r->out, broken, std::regex("[0-9]\r\n +(s|ms|MiB|KiB)\\b")))
                << broken.str();
        }
        const json played = ReadJson(out + "\\recorded\\account.json");
        const json again = ReadJson(out + "\\replayed\\account.json");
        EXPECT_FALSE(played["replay"].get<bool>());
        EXPECT_TRUE(again["replay"].get<bool>());
        EXPECT_EQ(again["budget"]["passes_different"], 0) << again["budget"]["differences"].dump(1);
        EXPECT_EQ(again["skills_against_rule"], 0);
        EXPECT_FALSE(again["not_judged"].empty());
        EXPECT_TRUE(again["memory"].is_null()) << "a replay's memory is not the plugin's";
        EXPECT_FALSE(played["actors"].empty());
        EXPECT_EQ(again["actors"], played["actors"]);
        EXPECT_EQ(again["boosts"].size(), played["boosts"].size());
        const std::string& text = replayed[i].out;
        EXPECT_NE(text.find("Not judged:"), std::string::npos) << text;
        EXPECT_EQ(text.find("Not judged:"), text.rfind("Not judged:")) << "named once";
        EXPECT_FALSE(Contains(text, "MiB")) << text;
        EXPECT_FALSE(Contains(text, "(expected")) << text;
    }
    RemoveTree(dir);
}

} // namespace
