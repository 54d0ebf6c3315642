/*
 * Turns a finished account into the text that a run prints, one section after another, from the
 * header to the list of files. PrintAccount sets the order. Each section function only reads the
 * account and writes to the stream, so no state passes between them. Sections after the header
 * open with their own blank line, and long lists are cut short with a count of the rest. The small
 * helpers at the top give the lists their shared columns for time, pass and text. The rules are
 * judged elsewhere: BrokenRules and JudgedExitCode supply the verdict that is printed here.
 */
#include "sim/account/PrintAccount.h"

#include "sim/account/Judgement.h"
#include "sim/account/PassRules.h"
#include "sim/account/PluginTexts.h"
#include "sim/account/TextFormat.h"
#include "sim/account/VerdictText.h"
#include "sim/input/Echo.h"
#include "sim/input/ExitCodes.h"

#include <cstdio>
#include <set>
#include <string>

namespace sim {

namespace {

// A long list shows its first entries, and how many more account.json holds.
constexpr size_t ListedMost = 10;
// Bounds the boosts that are flagged and, where none is flagged, the first boosts shown instead. A
// boost takes at least two lines, one for the actor and one or more for its skills.
constexpr size_t BoostsListed = 5;

std::string Name(const std::string& name) {
    return Echo(name, NameBytes);
}

// A range whose ends are equal prints as one number: 3 and 3 give "3", while 3 and 1200 give
// "3-1,200".
std::string Range(uint64_t lo, uint64_t hi) {
    return lo == hi ? Thousands(lo) : Thousands(lo) + "-" + Thousands(hi);
}

// "  pass 1,234": a pass number in the lists' column.
std::string PassColumn(uint64_t pass) {
    char text[32];
    // The number is right-aligned in six columns, so passes up to 99,999 line up and 100,000
    // pushes the rest of its line one column right. snprintf cuts what would not fit in the
    // buffer.
    std::snprintf(text, sizeof text, "  pass %6s  ", Thousands(pass).c_str());
    return text;
}

// Pads by the columns that the text takes on screen, not by its bytes. A text that already fills
// the width still gets one space, so that the next column never touches it: 24 columns of text
// padded to 24 come out as 25.
std::string Padded(const std::string& text, size_t columns) {
    const size_t have = Columns(text);
    return have >= columns ? text + " " : text + std::string(columns - have, ' ');
}

// "    24.467 s": a time in the lists' column.
std::string TimeColumn(double ms) {
    const std::string t = Seconds(ms);
    // The sizes are unsigned, so the test must come before the subtraction: a time longer than 12
    // characters would otherwise ask for a huge number of spaces. "24.467 s" has 8 characters and
    // gets 4 spaces.
    return std::string(t.size() < 12 ? 12 - t.size() : 0, ' ') + t;
}

// Prints nothing for zero, so callers can pass the difference without a test of their own. The
// count is unsigned: a caller must make sure that it subtracts no more than there is.
void More(std::ostream& out, uint64_t more) {
    if (more > 0)
        out << "  ... " << Thousands(more) << " more in account.json\n";
}

void PrintHeader(const Account& a, std::ostream& out) {
    // A scenario without a name is shown by its path instead.
    if (!a.scenarioName.empty())
        out << Wrapped("Zarvok simulator: " + Name(a.scenarioName), 2);
    else
        out << WithWhole("Zarvok simulator:", Printable(a.scenarioPath), 2);
    if (!a.description.empty())
        out << Wrapped("  " + Echo(a.description, DescriptionBytes), 2);
    char line[256];
    std::snprintf(line, sizeof line,
                  "  %s simulated in %s passes (frame %.3f ms); %s game calls, %s host strings",
                  Seconds(a.endMs).c_str(), Thousands(a.passes).c_str(), a.frameMs,
                  Thousands(a.calls).c_str(), Thousands(a.strings).c_str());
    out << Wrapped(line, 4);
    // An interruption and an early end of the trace are independent of each other, and an account
    // with both prints both. Each tells the reader that the figures below cover only part of the
    // run.
    if (a.interrupted)
        out << Wrapped("  " + a.interruptedHow + " at " + Seconds(a.interruptedAtMs) + ", pass " +
                           Thousands(a.interruptedPass) +
                           ": this is the account of what ran until then",
                       4);
    if (a.traceEnded)
        out << Wrapped("  the trace ended at " + Seconds(a.traceEndedAtMs) + ", pass " +
                           Thousands(a.traceEndedPass) +
                           ", before the run did: this is the account of what it held",
                       4);
    // The replay's limits are stated before any figures, because later sections leave out what a
    // replay cannot know: the state after a toggle, the debugger output and the memory.
    if (a.replay) {
        if (a.replayUnbound)
            out << Wrapped("  The trace records nothing of what made it (it was written before "
                           "traces did): replayed with this scenario and these options unchecked.",
                           4);
        out << "  A replay of a trace's engine calls, without the plugin. Not judged:\n";
        for (const std::string& n : a.notJudged)
            out << Wrapped("  - " + n, 4);
    }
}

// The actor is named only where the account tied the notification to a boost, which RunAnalyzer
// does for warnings alone.
void PrintNote(const NotificationRecord& n, std::ostream& out) {
    std::string line = TimeColumn(n.timeMs) + PassColumn(n.pass) + Padded(Printable(n.text), 24);
    if (!n.actor.empty())
        line += "after boosting " + Name(n.actor);
    out << Wrapped(line, 12);
}

// Runs of more than four warnings in a row show their first two and a summary.
void PrintNotifications(const Account& a, std::ostream& out) {
    out << "\nNotifications (" << Thousands(a.notifications.size()) << ")\n";
    // Here i walks the notifications while shown counts entries of the list. A summarised run is
    // one entry, though it prints three lines and moves i past the whole run.
    size_t shown = 0, i = 0;
    for (; i < a.notifications.size() && shown < ListedMost; ++shown) {
        // Finds the end of the warnings that start at i. For any other text run stays equal to i,
        // and the entry is printed by itself below.
        size_t run = i;
        while (run < a.notifications.size() && a.notifications[run].text == WarningText)
            ++run;
        // A short run is printed one warning at a time. The next round measures what is left of
        // it, which is shorter still, so a run of four never turns into a summary halfway.
        if (run - i <= 4) {
            PrintNote(a.notifications[i++], out);
            continue;
        }
        PrintNote(a.notifications[i], out);
        PrintNote(a.notifications[i + 1], out);
        // The set names an actor once, however often it was boosted in the run, and sorts the
        // names. Five different actors print as three names "and 2 more".
        std::set<std::string> actors;
        for (size_t k = i + 2; k < run; ++k)
            actors.insert(a.notifications[k].actor);
        std::string names;
        size_t named = 0;
        for (const std::string& n : actors)
            if (++named <= 3)
                names += (names.empty() ? "" : ", ") + Name(n);
        if (actors.size() > 3)
            names += " and " + Thousands(actors.size() - 3) + " more";
        // With seven warnings from index 3, run is 10: entries 3 and 4 are printed in full, and
        // the summary says 10 - 3 - 2 = 5 more, with the time of entry 9, the last of the run.
        out << Wrapped(TimeColumn(a.notifications[run - 1].timeMs) + "  ... " +
                           Thousands(run - i - 2) + " more \"" + WarningText +
                           "\" to here, after boosting " + names,
                       12);
        i = run;
    }
    // Counts from i and not from shown, since the warnings inside a summary have already been
    // accounted for.
    More(out, a.notifications.size() - i);
    if (a.notifications.empty())
        out << "  none\n";
}

void PrintTogglesAndEdits(const Account& a, std::ostream& out) {
    out << "\nToggles (" << Thousands(a.toggles.size()) << ")\n";
    for (size_t i = 0; i < a.toggles.size() && i < ListedMost; ++i) {
        const ToggleRecord& t = a.toggles[i];
        std::string line =
            TimeColumn(t.timeMs) + PassColumn(t.pass) + Padded(Printable(t.text), 25);
        // A replay's settings file never saw the toggle's write.
        if (!a.replay)
            line += "state now " + std::to_string(t.stateAfter) + ": behaviour " +
                    (t.stateAfter == 0 ? "on" : "off");
        // The expected text appears only where the rules gave one and the plugin showed another.
        if (!t.expectedText.empty() && t.expectedText != t.text)
            line += "  (expected \"" + t.expectedText + "\")";
        out << Wrapped(line, 12);
    }
    // Taking the smaller of the two sizes keeps the unsigned difference from wrapping: 3 toggles
    // leave 3 - 3 = 0 and print nothing, 14 leave 14 - 10 = 4.
    More(out, a.toggles.size() - std::min(a.toggles.size(), ListedMost));
    if (a.toggles.empty())
        out << "  none\n";
    // Unlike the toggles, edits by hand get no heading when there were none.
    if (!a.edits.empty()) {
        out << "\nSettings edits by hand (" << Thousands(a.edits.size()) << ")\n";
        for (size_t i = 0; i < a.edits.size() && i < ListedMost; ++i) {
            const NoteRecord& e = a.edits[i];
            out << Wrapped(TimeColumn(e.timeMs) + PassColumn(e.pass) + Printable(e.text) +
                               "; state now " + std::to_string(e.value),
                           12);
        }
        More(out, a.edits.size() - std::min(a.edits.size(), ListedMost));
    }
}

void PrintBoost(const BoostRecord& b, std::ostream& out) {
    out << Wrapped(TimeColumn(b.timeMs) + PassColumn(b.pass) + Name(b.actor) + ", health " +
                       Fixed(b.health, 3) + (b.ruleHolds ? "" : "  RULE BROKEN") +
                       (b.warned ? "" : "  (no warning)"),
                   12);
    // The skills wrap between items, never inside one.
    std::string line = "    ";
    for (const SkillChange& s : b.skills) {
        // Under the rule that PrintBoosts states, a skill of 45 at health 0.25 should be forced to
        // 45 + 20 x 0.75 = 60. The value of the rule is added only where the plugin forced another
        // one.
        std::string item = s.name + " " + ShortNumber(s.before) + "->" + ShortNumber(s.after);
        if (!s.followsRule)
            item += " (rule: " + ShortNumber(s.expected) + ")";
        // The 2 stands for the spaces put before the item. The full line is written out before the
        // item is added, so the item opens the next line whole.
        if (Columns(line) + 2 + Columns(item) > AccountColumns) {
            out << line << "\n";
            line = "    ";
        }
        line += "  " + item;
    }
    // The loop writes a line only when the next item does not fit, so the last one is still
    // pending here.
    out << line << "\n";
}

// The boosts against the rule or without a warning come first; else the first boosts.
void PrintBoosts(const Account& a, std::ostream& out) {
    // The heading counts the boosts that were dropped from the list too, so it can be higher than
    // a.boosts.size().
    const uint64_t all = a.boosts.size() + a.boostsDropped;
    const std::string head = "\nBoosts (" + Thousands(all) + ")";
    // The ratio counts forced skills, not boosts, as one boost forces several. Without any checked
    // skill there is no ratio to give, and the heading stands alone.
    if (a.skillsChecked > 0)
        out << WithWhole(head + ": " + Thousands(a.skillsChecked - a.skillsWrong) + " of " +
                             Thousands(a.skillsChecked) + " forced skills follow the rule",
                         "min(160, skill + 20 x (1 - health))", 2);
    else
        out << head << "\n";
    size_t shown = 0;
    for (const BoostRecord& b : a.boosts)
        if ((!b.ruleHolds || !b.warned) && shown < BoostsListed) {
            PrintBoost(b, out);
            ++shown;
        }
    // This loop leaves shown alone, so its condition holds throughout or not at all: it runs only
    // when the loop above found no flagged boost.
    for (size_t i = 0; shown == 0 && i < a.boosts.size() && i < BoostsListed; ++i)
        PrintBoost(a.boosts[i], out);
    shown = std::max(shown, std::min(a.boosts.size(), BoostsListed));
    More(out, a.boosts.size() - shown);
    // Dropped boosts were never stored in the account's list, so they get their own line and not
    // the one that points to account.json.
    if (a.boostsDropped > 0)
        out << "  ... and " << Thousands(a.boostsDropped) << " more, counted but not listed\n";
    if (a.boosts.empty())
        out << "  none\n";
}

// One entry an actor, wrapped when long: what became of its listings.
void PrintVerdicts(const Account& a, std::ostream& out) {
    // Adds the listings of actors without an entry of their own, so that the heading covers every
    // listing that the account counted.
    uint64_t listings = 0;
    for (const ActorVerdicts& v : a.listedActors)
        listings += v.Listings();
    for (uint64_t c : a.leftOutCounts)
        listings += c;
    const uint64_t actors = a.listedActors.size() + a.listedActorsLeftOut;
    out << "\nWhy each listed actor was or was not boosted (" << Thousands(actors)
        << (actors == 1 ? " actor, " : " actors, ") << Thousands(listings)
        << (listings == 1 ? " listing)\n" : " listings)\n");
    if (actors == 0) {
        out << "  none: the sweep listed no one\n";
        return;
    }
    out << Wrapped("  An actor is boosted when its first health read lies between 0.05 and 0.35 "
                   "and its re-read differs from the last fraction, one for all actors: the "
                   "fraction of the latest boost, and before any boost the baseline that the "
                   "first actor ever in the band took.",
                   2);
    for (size_t i = 0; i < a.listedActors.size() && i < ListedMost; ++i) {
        const ActorVerdicts& v = a.listedActors[i];
        char id[16];
        std::snprintf(id, sizeof id, "0x%X", v.formId);
        std::string line = "  " + Name(v.name) + " " + id + ": " + Thousands(v.Listings()) +
                           (v.Listings() == 1 ? " listing " : " listings ") + ListedSpan(v) + ": ";
        std::string items;
        // Goes through the verdicts in the order of their enumeration and skips those that never
        // came up, so each actor's line shows only the outcomes it had.
        for (int k = 0; k < VerdictCount; ++k)
            if (v.counts[static_cast<size_t>(k)] != 0)
                items += (items.empty() ? "" : "; ") + VerdictItem(v, static_cast<Verdict>(k));
        out << Wrapped(line + items, 6);
    }
    More(out, a.listedActors.size() - std::min(a.listedActors.size(), ListedMost));
    if (a.listedActorsLeftOut > 0)
        out << "  ... and " << Thousands(a.listedActorsLeftOut)
            << " more actors, counted together in account.json\n";
}

void PrintBudget(const Account& a, std::ostream& out) {
    out << "\nGame calls per pass against the budget\n"
        << Wrapped("  budget = the pass's own calls (2 out of combat, 3 in combat, 4 on the pass "
                   "that opens the window)",
                   4)
        << Wrapped("  + per sweep 4 a sample, 49 a sample not finding the player, 1 a listing", 4)
        << Wrapped("  + the examination (GetForm and a health read per listed actor, a read more "
                   "for the baseline and the re-read in the band, 23 calls and the warning per "
                   "boost)",
                   4)
        << "  + 1 per toggle\n";
    // 77 columns, with room for the longest counts a run can reach.
    const char* const row = "  %-24s %9s %14s %14s %10s\n";
    char line[256];
    std::snprintf(line, sizeof line, row, "kind of pass", "passes", "calls", "budget", "equal");
    out << line;
    for (const PassKindStats& k : a.kinds) {
        if (k.passes == 0)
            continue;
        std::snprintf(line, sizeof line, row, k.name.c_str(), Thousands(k.passes).c_str(),
                      Range(k.callsMin, k.callsMax).c_str(),
                      Range(k.budgetMin, k.budgetMax).c_str(), Thousands(k.matching).c_str());
        out << line;
    }
    // The account keeps at most two sweeps, the first and a costlier one, so comparing addresses
    // with the front is enough to name them. The total is the recorded budget, not a sum made
    // here: a term added to the budget must be added to this line as well. For example, 3 own, 100
    // samples, 2 not finding the player, 5 listings and 30 of examination read 3 + 400 + 98 + 5 +
    // 30 = 536.
    for (const SweepBreakdown& s : a.sweeps)
        out << Wrapped(std::string("  ") +
                           (&s == &a.sweeps.front() ? "first sweep" : "costliest sweep") +
                           ", pass " + Thousands(s.pass) + " at " + Seconds(s.timeMs) + ": " +
                           Thousands(s.own) + " own" + (s.toggle ? " + 1 toggle" : "") + " + 4 x " +
                           Thousands(s.samples) + " samples + 49 x " + Thousands(s.notPlayer) +
                           " not finding the player + " + Thousands(s.listings) + " listings + " +
                           Thousands(s.examination) + " examination = " + Thousands(s.budget) +
                           "; the plugin made " + Thousands(s.calls),
                       6);
    if (a.mismatchCount == 0) {
        out << "  all " << Thousands(a.passes) << " passes made exactly their budget of calls\n";
        return;
    }
    out << "  " << Thousands(a.mismatchCount) << " of " << Thousands(a.passes)
        << " passes differ from the budget or the rules:\n";
    for (size_t i = 0; i < a.mismatches.size() && i < ListedMost; ++i) {
        const PassMismatch& m = a.mismatches[i];
        out << Wrapped("    pass " + Thousands(m.pass) + " at " + Seconds(m.timeMs) + " (" +
                           m.kind + "): " + Thousands(m.calls) + " calls, budget " +
                           Thousands(m.budget) + ": " + m.why,
                       6);
    }
    // Counts only what the account kept. With 35 mismatches, of which RunAnalyzer keeps 20, the
    // line above says 35, ten are listed and this says 10 more.
    More(out, std::min<uint64_t>(a.mismatchCount, a.mismatches.size()) -
                  std::min(a.mismatches.size(), ListedMost));
}

void PrintEngine(const Account& a, std::ostream& out) {
    out << "\nEngine\n";
    std::string line = "  " + Thousands(a.errorCount) + " engine errors";
    if (a.notificationsWithoutDebug > 0 && !a.replay)
        line += "; " + Thousands(a.notificationsWithoutDebug) +
                " notifications without the same text on the debugger output first";
    out << Wrapped(line, 4);
    for (size_t i = 0; i < a.errors.size() && i < ListedMost; ++i)
        out << Wrapped("    " + Echo(a.errors[i], 200), 6);
    More(out,
         std::min<uint64_t>(a.errorCount, a.errors.size()) - std::min(a.errors.size(), ListedMost));
    if (a.strayIniWritten)
        out << "  a Zarvok.ini was written in the game's current directory, where the plugin "
               "never reads it\n";
    if (a.memorySamples > 0 && !a.replay && a.passes <= a.warmUpPasses) {
        // The highest and the growth count only after the warm-up, which this run never left.
        out << Wrapped("  private memory " + Fixed(a.memoryEnd / 1048576.0) +
                           " MiB at the end, within the run's " + Thousands(a.warmUpPasses) +
                           " warm-up passes",
                       4);
    } else if (a.memorySamples > 0 && !a.replay) {
        // Both figures are made signed before the subtraction, so that a smaller peak gives a
        // negative number and not a huge unsigned one. The sign is then turned into the word
        // "less".
        const int64_t grown =
            (static_cast<int64_t>(a.memoryMax) - static_cast<int64_t>(a.memoryAfterWarmUp)) / 1024;
        out << Wrapped("  private memory " + Fixed(a.memoryAfterWarmUp / 1048576.0) +
                           " MiB after " + Thousands(a.warmUpPasses) + " warm-up passes, at most " +
                           Fixed(a.memoryMax / 1048576.0) + " MiB, " +
                           Fixed(a.memoryEnd / 1048576.0) + " MiB at the end (" +
                           (grown < 0 ? Thousands(uint64_t(-grown)) + " KiB less"
                                      : Thousands(grown) + " KiB more") +
                           " than after warm-up)",
                       4);
    }
}

// Whether the plugin kept its rules, each rule broken counted, and the exit code that
// follows, with what it means where another code than 0 or 8 comes first.
void PrintVerdict(const Account& a, std::ostream& out) {
    // The list and the exit code both come from the same account. The broken rules are printed in
    // full, without the limit that the other lists have.
    const std::vector<BrokenRule> broken = BrokenRules(a);
    const int code = JudgedExitCode(a);
    out << "\n"
        << Wrapped("Verdict: exit code " + std::to_string(code) +
                       (code == SimExit_Done || code == SimExit_RulesBroken
                            ? std::string()
                            : std::string(", ") + SimExitMeaningOf(code)),
                   2);
    if (broken.empty()) {
        out << "  the plugin kept every rule that the account judges\n";
        return;
    }
    out << "  the plugin broke "
        << (broken.size() == 1 ? "a rule" : Thousands(broken.size()) + " rules") << ":\n";
    for (const BrokenRule& b : broken)
        out << Wrapped("  - " + b.text, 4);
}

// A path stays whole on its line, however long.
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

// The order of the calls is the order of the printed text. A section added here should open with
// its own blank line, as the others do after the header.
void PrintAccount(const Account& a, std::ostream& out) {
    PrintHeader(a, out);
    PrintNotifications(a, out);
    PrintTogglesAndEdits(a, out);
    PrintBoosts(a, out);
    PrintVerdicts(a, out);
    PrintBudget(a, out);
    PrintEngine(a, out);
    PrintVerdict(a, out);
    PrintFiles(a, out);
}

} // namespace sim
