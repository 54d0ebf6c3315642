// A boost as the account judges it from the calls alone: each forced skill against the
// rule, the boost as a whole (all eleven, each by the rule), and the run's count of
// skills against the rule, which must agree with the boosts' own verdicts.
#include "sim/account/RunAnalyzer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr uint32_t Wolf = 7;
constexpr float Health = 0.25f;
constexpr float Before = 50.0f; // every skill; the rule makes it 65

sim::Event Call(sim::ScriptFunction fn, std::string text, uint32_t result) {
    sim::Event e;
    e.function = fn;
    e.text = std::move(text);
    e.cells[0] = Wolf;
    e.result = result;
    return e;
}

struct BoostCase {
    const char* what;
    // The forced value of skill `i`, or false to leave the skill out.
    std::function<bool(int i, float& after)> force;
    uint64_t checked, wrong;
    bool holds;
};

const BoostCase BoostCases[] = {
    {"every skill by the rule", [](int, float& a) { return a = 65.0f, true; }, 11, 0, true},
    {"one skill a step off", [](int i, float& a) { return a = i == 4 ? 66.0f : 65.0f, true; }, 11,
     1, false},
    {"every skill unraised", [](int, float& a) { return a = Before, true; }, 11, 11, false},
    {"one skill left out", [](int i, float& a) { return a = 65.0f, i != 10; }, 10, 0, false},
};

TEST(BoostJudgement, EachSkillIsJudgedOnceAndTheAccountCountsThatVerdict) {
    for (const BoostCase& c : BoostCases) {
        SCOPED_TRACE(c.what);
        sim::RunAnalyzer analyzer;
        for (int i = 0; i < sim::SkillCount; ++i)
            analyzer.OnEvent(Call(sim::ScriptFunction::GetActorValue, sim::SkillNames[i],
                                  sim::FloatToBits(Before)));
        analyzer.OnEvent(
            Call(sim::ScriptFunction::GetActorValuePercentage, "", sim::FloatToBits(Health)));
        for (int i = 0; i < sim::SkillCount; ++i) {
            float after = 0;
            if (!c.force(i, after))
                continue;
            sim::Event force = Call(sim::ScriptFunction::ForceActorValue, sim::SkillNames[i], 0);
            force.cells[2] = sim::FloatToBits(after);
            analyzer.OnEvent(force);
        }
        sim::Event wait; // the pass's end closes the boost
        wait.kind = sim::EventKind::Wait;
        analyzer.OnEvent(wait);
        const sim::Account account = analyzer.Finish();

        EXPECT_EQ(account.skillsChecked, c.checked);
        EXPECT_EQ(account.skillsWrong, c.wrong);
        ASSERT_EQ(account.boosts.size(), 1u);
        const sim::BoostRecord& boost = account.boosts[0];
        EXPECT_EQ(boost.ruleHolds, c.holds);
        uint64_t wrong = 0;
        for (const sim::SkillChange& s : boost.skills) {
            EXPECT_EQ(s.expected, 65.0f) << s.name;
            EXPECT_EQ(s.followsRule, s.after == 65.0f) << s.name;
            wrong += !s.followsRule;
        }
        EXPECT_EQ(wrong, c.wrong) << "the boost's skills and the run's count agree";
    }
}

} // namespace
