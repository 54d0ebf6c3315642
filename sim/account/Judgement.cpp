/*
 * Turns the account's counters into a list of broken rules, and that list into the run's exit
 * code. Each counted check gives the number of failures and the total they are out of, and a count
 * of zero adds nothing to the list.
 */
#include "sim/account/Judgement.h"

#include "sim/input/ExitCodes.h"
#include "sim/input/Thousands.h"

namespace sim {

namespace {

void Add(std::vector<BrokenRule>& broken, const char* key, uint64_t count, uint64_t of,
         const std::string& what) {
    if (count > 0)
        broken.push_back({key, count, of, Thousands(count) + " of " + Thousands(of) + " " + what});
}

} // namespace

std::vector<BrokenRule> BrokenRules(const Account& a) {
    std::vector<BrokenRule> broken;
    Add(broken, "passes", a.mismatchCount, a.passes, "passes differ from the budget or the rules");
    Add(broken, "skills", a.skillsWrong, a.skillsChecked,
        "forced skills off the rule, min(160, skill + 20 x (1 - health))");
    // The dropped boosts are added to the total because the vector's size leaves them out.
    Add(broken, "warnings", a.boostsWithoutWarning, a.boosts.size() + a.boostsDropped,
        "boosts without the warning after them");
    if (!a.replay) {
        uint64_t falseTexts = 0;
        // A toggle with no expected text is not judged; each mismatch adds 1 through the bool.
        for (const ToggleRecord& t : a.toggles)
            falseTexts += !t.expectedText.empty() && t.text != t.expectedText;
        Add(broken, "toggle_texts", falseTexts, a.toggles.size(),
            "toggles showed a text other than the state they saved");
        Add(broken, "debug_output", a.notificationsWithoutDebug, a.notifications.size(),
            "notifications without the same text on the debugger output first");
    }
    if (a.strayIniWritten)
        broken.push_back({"stray_settings", 1, 1,
                          "a Zarvok.ini written in the game's current directory, where the "
                          "plugin never reads it"});
    return broken;
}

int JudgedExitCode(const Account& a) {
    // Each condition below is merged through SimExitFirst, so precedence comes from the codes' own
    // order and not from the order of these tests.
    int code = BrokenRules(a).empty() ? SimExit_Done : SimExit_RulesBroken;
    if (a.traceEnded)
        code = SimExitFirst(code, SimExit_TraceEnded);
    if (a.errorCount != 0)
        code = SimExitFirst(code, SimExit_EngineErrors);
    if (a.interrupted)
        code = SimExitFirst(code, SimExit_Interrupted);
    return code;
}

} // namespace sim
