// The printed account of runs that the bundled scenarios do not make: a long run of
// warnings, more entries than a list shows, passes off the budget past the listed
// ones, engine errors past the kept ones and the memory figures. Every number in these
// lines is a count or a figure a modder reads off; each is held exactly.
#include "sim/account/PrintAccount.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string Printed(const sim::Account& a) {
    std::ostringstream out;
    sim::PrintAccount(a, out);
    return out.str();
}

// The section of the printed account that begins with `heading`, to its blank line.
std::string Section(const std::string& printed, const std::string& heading) {
    const size_t at = printed.find("\n" + heading);
    if (at == std::string::npos)
        return "no section " + heading;
    const size_t end = printed.find("\n\n", at + 1);
    return printed.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

sim::NotificationRecord Note(double seconds, uint64_t pass, const std::string& text,
                             const std::string& actor = "") {
    sim::NotificationRecord n;
    n.timeMs = seconds * 1000;
    n.pass = pass;
    n.text = text;
    n.actor = actor;
    n.debugSeen = true;
    return n;
}

sim::Account ARun() {
    sim::Account a;
    a.scenarioName = "printed";
    a.passes = 400;
    a.endMs = 20000;
    a.frameMs = 16.667;
    return a;
}

// Warnings in a row past four show their first two and one line for the rest: how many
// more, when the last came, and after which actors (three named, the others counted).
TEST(PrintedAccount, ARunOfWarningsShowsItsFirstTwoThenHowManyMore) {
    sim::Account a = ARun();
    const char* const actors[] = {"Asa", "Bo", "Cy", "Di", "Ed", "Cy", "Fay", "Gus"};
    for (size_t i = 0; i < std::size(actors); ++i)
        a.notifications.push_back(Note(5 + 0.5 * i, 10 + i, "Be Careful!", actors[i]));
    a.notifications.push_back(Note(12.25, 31, "Zarvok Mod Inactivated!"));
    EXPECT_EQ(Section(Printed(a), "Notifications"),
              "Notifications (9)\n"
              "     5.000 s  pass     10  Be Careful!             after boosting Asa\n"
              "     5.500 s  pass     11  Be Careful!             after boosting Bo\n"
              "     8.500 s  ... 6 more \"Be Careful!\" to here, after boosting Cy, Di, Ed and\n"
              "            2 more\n"
              "    12.250 s  pass     31  Zarvok Mod Inactivated!\n");
}

// Passes off the budget: the count of all, the first ten, and how many more of those
// that account.json keeps.
TEST(PrintedAccount, PassesOffTheBudgetPastTheListedOnesAreCounted) {
    sim::Account a = ARun();
    a.mismatchCount = 25;
    for (uint64_t i = 0; i < 12; ++i)
        a.mismatches.push_back({100 + i, 1000.0 + 500 * i, "in combat, sweeping", 7488 + i, 7489,
                                "why " + std::to_string(i)});
    const std::string budget = Section(Printed(a), "Game calls per pass against the budget");
    const std::string listed =
        "  25 of 400 passes differ from the budget or the rules:\n"
        "    pass 100 at 1.000 s (in combat, sweeping): 7,488 calls, budget 7,489: why 0\n"
        "    pass 101 at 1.500 s (in combat, sweeping): 7,489 calls, budget 7,489: why 1\n";
    EXPECT_NE(budget.find(listed), std::string::npos) << budget;
    const std::string last =
        "    pass 109 at 5.500 s (in combat, sweeping): 7,497 calls, budget 7,489: why 9\n"
        "  ... 2 more in account.json\n";
    EXPECT_EQ(budget.substr(budget.size() - last.size()), last) << budget;
}

// The engine's errors past the kept ones, and the memory figures in both forms: a run
// that never left its warm-up, and one that did, with its growth after the warm-up.
TEST(PrintedAccount, EngineErrorsAndMemoryFigures) {
    sim::Account a = ARun();
    a.errorCount = 14;
    for (int i = 0; i < 12; ++i)
        a.errors.push_back("error " + std::to_string(i));
    a.memorySamples = 40;
    a.warmUpPasses = 300;
    a.memoryAfterWarmUp = 52743373; // 50.3 MiB
    a.memoryMax = 64592691;         // 61.6 MiB
    a.memoryEnd = 58405683;         // 55.7 MiB
    const std::string engine = Section(Printed(a), "Engine");
    EXPECT_EQ(engine.substr(0, engine.find("    error 0")), "Engine\n  14 engine errors\n");
    // Notifications that the debugger output did not get first are counted, but for a
    // replay, which redoes no debugger output.
    a.notificationsWithoutDebug = 3;
    const std::string counted = Section(Printed(a), "Engine");
    EXPECT_EQ(counted.substr(0, counted.find("    error 0")),
              "Engine\n  14 engine errors; 3 notifications without the same text on the debugger "
              "output\n    first\n");
    a.replay = true;
    const std::string replayed = Section(Printed(a), "Engine");
    EXPECT_EQ(replayed.substr(0, replayed.find("    error 0")), "Engine\n  14 engine errors\n");
    a.replay = false;
    a.notificationsWithoutDebug = 0;
    EXPECT_NE(engine.find("    error 9\n  ... 2 more in account.json\n"), std::string::npos)
        << engine;
    EXPECT_EQ(engine.find("error 10"), std::string::npos) << engine;
    EXPECT_NE(engine.find("  private memory 50.3 MiB after 300 warm-up passes, at most 61.6 MiB, "
                          "55.7 MiB\n    at the end (11,571 KiB more than after warm-up)\n"),
              std::string::npos)
        << engine;

    a.memoryMax = a.memoryEnd = 47185920; // 45 MiB: less than after the warm-up
    EXPECT_NE(Printed(a).find("at most 45.0 MiB, 45.0 MiB\n    at the end (5,427 KiB less than "
                              "after warm-up)\n"),
              std::string::npos)
        << Printed(a);

    a.passes = 250;
    EXPECT_NE(Printed(a).find("  private memory 45.0 MiB at the end, within the run's 300 warm-up "
                              "passes\n"),
              std::string::npos)
        << Printed(a);
}

} // namespace
