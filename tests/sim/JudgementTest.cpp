// What the account counts as a rule broken, in-process: each rule on its own, counted
// against what it was judged on, and what a replay cannot judge left out.
#include "sim/account/Judgement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

sim::Account Kept() {
    sim::Account a;
    a.passes = 988;
    a.skillsChecked = 33;
    a.boosts.resize(3);
    for (sim::BoostRecord& b : a.boosts)
        b.warned = true;
    a.notifications.resize(5);
    sim::ToggleRecord toggle;
    toggle.text = toggle.expectedText = "Zarvok Mod Inactivated!";
    a.toggles = {toggle, toggle};
    return a;
}

TEST(Judgement, EachRuleBrokenIsNamedAndCounted) {
    EXPECT_TRUE(sim::BrokenRules(Kept()).empty());
    const struct {
        std::function<void(sim::Account&)> breaks;
        const char* key;
        const char* text;
    } cases[] = {
        {[](sim::Account& a) { a.mismatchCount = 377; }, "passes",
         "377 of 988 passes differ from the budget or the rules"},
        {[](sim::Account& a) { a.skillsWrong = 33; }, "skills",
         "33 of 33 forced skills off the rule, min(160, skill + 20 x (1 - health))"},
        {[](sim::Account& a) {
             a.boostsDropped = 5000;
             a.boostsWithoutWarning = 1;
         },
         "warnings", "1 of 5,003 boosts without the warning after them"},
        {[](sim::Account& a) { a.toggles[1].text = "Zarvok Mod Activated!"; }, "toggle_texts",
         "1 of 2 toggles showed a text other than the state they saved"},
        {[](sim::Account& a) { a.notificationsWithoutDebug = 2; }, "debug_output",
         "2 of 5 notifications without the same text on the debugger output first"},
        {[](sim::Account& a) { a.strayIniWritten = true; }, "stray_settings",
         "a Zarvok.ini written in the game's current directory, where the plugin never reads "
         "it"},
    };
    for (const auto& c : cases) {
        sim::Account a = Kept();
        c.breaks(a);
        const std::vector<sim::BrokenRule> broken = sim::BrokenRules(a);
        ASSERT_EQ(broken.size(), 1u) << c.key;
        EXPECT_EQ(std::string(broken[0].key), c.key);
        EXPECT_EQ(broken[0].text, c.text);
    }
}

// A replay does not redo the plugin's writes to the settings file nor its debugger
// output: a toggle's text and the debugger's copy of a notification go unjudged.
TEST(Judgement, AReplayJudgesOnlyWhatItShows) {
    sim::Account a = Kept();
    a.replay = true;
    a.toggles[1].text = "Zarvok Mod Activated!";
    a.notificationsWithoutDebug = 5;
    EXPECT_TRUE(sim::BrokenRules(a).empty());
    a.mismatchCount = 1;
    a.skillsWrong = 2;
    const std::vector<sim::BrokenRule> broken = sim::BrokenRules(a);
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].text, "1 of 988 passes differ from the budget or the rules");
    EXPECT_EQ(broken[1].count, 2u);
    EXPECT_EQ(broken[1].of, 33u);
}

} // namespace
