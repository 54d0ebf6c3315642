#include "sim/account/PrintAccount.h"

#include "sim/account/PluginTexts.h"
#include "sim/account/TextFormat.h"
#include "sim/input/Echo.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace sim {

namespace {

std::string Range(uint64_t lo, uint64_t hi) {
    return lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
}

void PrintHeader(const Account& a, std::ostream& out) {
    char line[512];
    // The scenario's texts may hold any character; each prints on its one line.
    out << "Zarvok simulator: "
        << Printable(a.scenarioName.empty() ? a.scenarioPath : a.scenarioName) << "\n";
    if (!a.description.empty())
        out << "  " << Printable(a.description) << "\n";
    std::snprintf(line, sizeof line,
                  "  %s simulated in %s passes (frame %.3f ms); %s game calls, %s host strings\n",
                  Seconds(a.endMs).c_str(), Thousands(a.passes).c_str(), a.frameMs,
                  Thousands(a.calls).c_str(), Thousands(a.strings).c_str());
    out << line;
    if (a.interrupted)
        out << "  " << a.interruptedHow << " at " << Seconds(a.interruptedAtMs) << ", pass "
            << Thousands(a.interruptedPass) << ": this is the account of what ran until then\n";
}

// Runs of more than four warnings in a row show their first two and a summary.
void PrintNotifications(const Account& a, std::ostream& out) {
    char line[512];
    out << "\nNotifications (" << a.notifications.size() << ")\n";
    auto printNote = [&](const NotificationRecord& n) {
        std::snprintf(line, sizeof line, "  %10s  pass %6llu  %-24s%s%s\n",
                      Seconds(n.timeMs).c_str(), static_cast<unsigned long long>(n.pass),
                      Printable(n.text).c_str(), n.actor.empty() ? "" : "after boosting ",
                      Printable(n.actor).c_str());
        out << line;
    };
    for (size_t i = 0; i < a.notifications.size();) {
        size_t run = i;
        while (run < a.notifications.size() && a.notifications[run].text == WarningText)
            ++run;
        if (run - i > 4) {
            printNote(a.notifications[i]);
            printNote(a.notifications[i + 1]);
            std::set<std::string> actors;
            for (size_t k = i + 2; k < run; ++k)
                actors.insert(a.notifications[k].actor);
            std::string names;
            for (const std::string& n : actors)
                names += (names.empty() ? "" : ", ") + Printable(n);
            std::snprintf(line, sizeof line,
                          "  %10s  ... %zu more \"%s\" to here, after boosting %s\n",
                          Seconds(a.notifications[run - 1].timeMs).c_str(), run - i - 2,
                          WarningText, names.c_str());
            out << line;
            i = run;
        } else {
            printNote(a.notifications[i]);
            ++i;
        }
    }
    if (a.notifications.empty())
        out << "  none\n";
}

void PrintTogglesAndEdits(const Account& a, std::ostream& out) {
    char line[512];
    out << "\nToggles (" << a.toggles.size() << ")\n";
    for (const ToggleRecord& t : a.toggles) {
        std::snprintf(line, sizeof line, "  %10s  pass %6llu  %-24s state now %d: behaviour %s%s\n",
                      Seconds(t.timeMs).c_str(), static_cast<unsigned long long>(t.pass),
                      t.text.c_str(), t.stateAfter, t.stateAfter == 0 ? "on" : "off",
                      !t.expectedText.empty() && t.expectedText != t.text
                          ? ("  (expected \"" + t.expectedText + "\")").c_str()
                          : "");
        out << line;
    }
    if (a.toggles.empty())
        out << "  none\n";
    if (!a.edits.empty()) {
        out << "\nSettings edits by hand (" << a.edits.size() << ")\n";
        for (const NoteRecord& e : a.edits) {
            std::snprintf(line, sizeof line, "  %10s  pass %6llu  %s; state now %d\n",
                          Seconds(e.timeMs).c_str(), static_cast<unsigned long long>(e.pass),
                          e.text.c_str(), e.value);
            out << line;
        }
    }
}

void PrintBoosts(const Account& a, std::ostream& out) {
    char line[512];
    out << "\nBoosts (" << a.boosts.size() + a.boostsDropped << ")";
    if (a.skillsChecked > 0)
        out << ": " << a.skillsChecked - a.skillsWrong << " of " << a.skillsChecked
            << " forced skills follow the rule min(160, skill + 20 x (1 - health))";
    out << "\n";
    // A boost that only forces the cap again (every skill 160 before and after) is folded
    // into one line per run of them for the same actor.
    auto atCap = [](const BoostRecord& b) {
        if (b.skills.size() != 11 || !b.ruleHolds)
            return false;
        for (const SkillChange& s : b.skills)
            if (!(s.before == 160.0f && s.after == 160.0f))
                return false;
        return true;
    };
    std::map<std::string, std::pair<uint64_t, double>> capRuns; // actor -> folded boosts, last time
    auto flushCap = [&](const std::string& actor) {
        auto it = capRuns.find(actor);
        if (it == capRuns.end() || it->second.first == 0)
            return;
        std::snprintf(line, sizeof line,
                      "  %10s  ... %llu more boosts of %s to here, all eleven skills held at 160\n",
                      Seconds(it->second.second).c_str(),
                      static_cast<unsigned long long>(it->second.first), Printable(actor).c_str());
        out << line;
        it->second.first = 0;
    };
    std::map<std::string, bool> lastWasCap;
    for (const BoostRecord& b : a.boosts) {
        if (atCap(b) && lastWasCap[b.actor]) {
            ++capRuns[b.actor].first;
            capRuns[b.actor].second = b.timeMs;
            continue;
        }
        flushCap(b.actor);
        lastWasCap[b.actor] = atCap(b);
        std::snprintf(line, sizeof line, "  %10s  pass %6llu  %s, health %.3f%s%s\n",
                      Seconds(b.timeMs).c_str(), static_cast<unsigned long long>(b.pass),
                      Printable(b.actor).c_str(), double(b.health),
                      b.ruleHolds ? "" : "  RULE BROKEN", b.warned ? "" : "  (no warning)");
        out << line;
        std::string skills = "      ";
        size_t width = 6;
        for (const SkillChange& s : b.skills) {
            std::string item = s.name + " " + ShortNumber(s.before) + "->" + ShortNumber(s.after);
            if (s.after != s.expected)
                item += " (rule: " + ShortNumber(s.expected) + ")";
            if (width + item.size() > 100) {
                while (!skills.empty() && skills.back() == ' ')
                    skills.pop_back();
                skills += "\n      ";
                width = 6;
            }
            skills += item + "  ";
            width += item.size() + 2;
        }
        while (!skills.empty() && skills.back() == ' ')
            skills.pop_back();
        out << skills << "\n";
    }
    for (const auto& [actor, run] : capRuns) {
        (void)run;
        flushCap(actor);
    }
    if (a.boostsDropped > 0)
        out << "  ... and " << a.boostsDropped << " more, counted but not listed\n";
    if (a.boosts.empty())
        out << "  none\n";
}

void PrintBudget(const Account& a, std::ostream& out) {
    char line[512];
    out << "\nGame calls per pass against the budget\n"
           "  budget = the pass's own calls (2 out of combat, 3 in combat, 4 on the pass that "
           "opens\n"
           "  the window) + per sweep 4 a sample, 49 a sample not finding the player, 1 a listing\n"
           "  + the examination (GetForm and a health read per listed actor, a read more for the\n"
           "  baseline and the re-read in the band, 23 calls and the warning per boost)\n"
           "  + 1 per toggle\n";
    std::snprintf(line, sizeof line, "  %-26s %8s %14s %14s %10s\n", "kind of pass", "passes",
                  "calls", "budget", "equal");
    out << line;
    for (const PassKindStats& k : a.kinds) {
        if (k.passes == 0)
            continue;
        std::snprintf(
            line, sizeof line, "  %-26s %8llu %14s %14s %10llu\n", k.name.c_str(),
            static_cast<unsigned long long>(k.passes), Range(k.callsMin, k.callsMax).c_str(),
            Range(k.budgetMin, k.budgetMax).c_str(), static_cast<unsigned long long>(k.matching));
        out << line;
    }
    for (const SweepBreakdown& s : a.sweeps) {
        std::snprintf(line, sizeof line,
                      "  %s pass %llu at %s: %llu own%s + 4 x %llu samples + 49 x %llu not finding "
                      "the player\n"
                      "      + %llu listings + %llu examination = %llu; the plugin made %llu\n",
                      &s == &a.sweeps.front() ? "first sweep," : "costliest sweep,",
                      static_cast<unsigned long long>(s.pass), Seconds(s.timeMs).c_str(),
                      static_cast<unsigned long long>(s.own), s.toggle ? " + 1 toggle" : "",
                      static_cast<unsigned long long>(s.samples),
                      static_cast<unsigned long long>(s.notPlayer),
                      static_cast<unsigned long long>(s.listings),
                      static_cast<unsigned long long>(s.examination),
                      static_cast<unsigned long long>(s.budget),
                      static_cast<unsigned long long>(s.calls));
        out << line;
    }
    if (a.mismatchCount == 0)
        out << "  all " << Thousands(a.passes) << " passes made exactly their budget of calls\n";
    else {
        out << "  " << a.mismatchCount << " of " << Thousands(a.passes)
            << " passes differ from the budget or the rules:\n";
        for (const PassMismatch& m : a.mismatches) {
            std::snprintf(line, sizeof line,
                          "    pass %llu at %s (%s): %llu calls, budget %llu: %s\n",
                          static_cast<unsigned long long>(m.pass), Seconds(m.timeMs).c_str(),
                          m.kind.c_str(), static_cast<unsigned long long>(m.calls),
                          static_cast<unsigned long long>(m.budget), m.why.c_str());
            out << line;
        }
    }
}

void PrintEngine(const Account& a, std::ostream& out) {
    char line[512];
    out << "\nEngine\n";
    out << "  " << a.errorCount << " engine errors";
    if (a.notificationsWithoutDebug > 0)
        out << "; " << a.notificationsWithoutDebug
            << " notifications without the same text on the debugger output first";
    out << "\n";
    for (const std::string& e : a.errors)
        out << "    " << Printable(e) << "\n";
    if (a.strayIniWritten)
        out << "  a Zarvok.ini was written in the game's current directory, where the plugin "
               "never reads it\n";
    if (a.memorySamples > 0) {
        std::snprintf(
            line, sizeof line,
            "  private memory %.1f MiB after %llu warm-up passes, at most %.1f MiB, %.1f MiB "
            "at the end (%s KiB more than after warm-up)\n",
            a.memoryAfterWarmUp / 1048576.0, static_cast<unsigned long long>(a.warmUpPasses),
            a.memoryMax / 1048576.0, a.memoryEnd / 1048576.0,
            std::to_string(
                (static_cast<int64_t>(a.memoryMax) - static_cast<int64_t>(a.memoryAfterWarmUp)) /
                1024)
                .c_str());
        out << line;
    }
}

void PrintFiles(const Account& a, std::ostream& out) {
    if (a.traceFile.empty() && a.reportFile.empty())
        return;
    out << "\nFiles\n";
    if (!a.traceFile.empty())
        out << "  " << a.traceFile << "\n";
    if (!a.accountFile.empty())
        out << "  " << a.accountFile << "\n";
    if (!a.reportFile.empty())
        out << "  " << a.reportFile << "\n";
}

} // namespace

void PrintAccount(const Account& a, std::ostream& out) {
    PrintHeader(a, out);
    PrintNotifications(a, out);
    PrintTogglesAndEdits(a, out);
    PrintBoosts(a, out);
    PrintBudget(a, out);
    PrintEngine(a, out);
    PrintFiles(a, out);
}

} // namespace sim
