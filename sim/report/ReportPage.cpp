// The page of report.html: its head, the summary cards and the sections, each drawn
// from the account alone.
#include "sim/report/Report.h"

#include "sim/account/Judgement.h"
#include "sim/account/PluginTexts.h"
#include "sim/account/TextFormat.h"
#include "sim/account/VerdictText.h"
#include "sim/report/ReportLimits.h"
#include "sim/report/ReportStyle.h"
#include "sim/report/SweepMapSvg.h"
#include "sim/report/TimelineSvg.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace sim {

namespace {

// Value and label go into the page as they come, without escaping, so a caller must pass text that
// is already fit for HTML. The calls below pass numbers and fixed words. An empty `cls` leaves the
// card neutral; "ok" or "bad" is added as a second class beside "card".
void Card(std::ostream& out, const std::string& value, const std::string& label,
          const char* cls = "") {
    out << "<div class=\"card " << cls << "\"><div class=\"value\">" << value
        << "</div><div class=\"label\">" << label << "</div></div>";
}

// Writes the document head with the style sheet, and the page's title and facts.
void WriteHead(const Account& a, std::ostream& out) {
    // A scenario without a name is titled by its path. The text is made safe here once, because it
    // is written twice, in the title element and in the h1; escaping it again there would show the
    // entities.
    const std::string title = ShownText(a.scenarioName.empty() ? a.scenarioPath : a.scenarioName);
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>Zarvok run: " << title << "</title>\n<style>" << PageCss
        << "</style>\n</head>\n<body>\n<main>\n";
    out << "<header><div class=\"eyebrow\">Zarvok simulator report</div><h1>" << title << "</h1>";
    // The description may run to DescriptionBytes, not the shorter default that ShownText keeps
    // for names.
    if (!a.description.empty())
        out << "<p class=\"lead\">" << ShownText(a.description, DescriptionBytes) << "</p>";
    // The path is escaped but not cut, so the whole of it stands here even where the title shows
    // it shortened.
    out << "<div class=\"meta\">" << EscapeHtml(a.scenarioPath) << " &#183; " << Seconds(a.endMs)
        << " simulated &#183; " << Thousands(a.passes) << " passes at " << Fixed(a.frameMs, 3)
        << " ms a frame &#183; " << Thousands(a.actorsInWorld) << " actor"
        << (a.actorsInWorld == 1 ? "" : "s") << " beside the player</div>";
    // A replay is announced before any figure, because several parts of the account are then not
    // judged; the notifications table words its toggle rows by the same flag.
    if (a.replay) {
        out << "<div class=\"replay\"><b>A replay</b> of a trace's engine calls, without the "
               "plugin.";
        if (a.replayUnbound)
            out << " The trace records nothing of what made it (it was written before traces "
                   "did): it was replayed with this scenario and these options unchecked.";
        out << " Not judged:<ul>";
        for (const std::string& n : a.notJudged)
            out << "<li>" << EscapeHtml(n) << "</li>";
        out << "</ul></div>";
    }
    // This and the ended trace below are separate tests, not alternatives: an account with both
    // flags set gets both paragraphs.
    if (a.interrupted)
        out << "<p class=\"lead\"><b>" << EscapeHtml(a.interruptedHow) << " at "
            << Seconds(a.interruptedAtMs) << ", pass " << Thousands(a.interruptedPass)
            << "</b>: this report shows what ran until then.</p>";
    if (a.traceEnded)
        out << "<p class=\"lead\"><b>The trace ended at " << Seconds(a.traceEndedAtMs) << ", pass "
            << Thousands(a.traceEndedPass)
            << "</b>, before the run did: this report shows what it held.</p>";
    // WriteCards asks the same function for its count, so the sentence here and the card agree as
    // long as both go through BrokenRules.
    const std::vector<BrokenRule> broken = BrokenRules(a);
    if (!broken.empty()) {
        out << "<p class=\"lead\"><b>The plugin broke its rules:</b> ";
        // The last rule is recognised by its address, so the loop must take references into
        // `broken`; a copy would never equal the address of back(). Two rules come out as "first;
        // second."
        for (const BrokenRule& b : broken)
            out << EscapeHtml(b.text) << (&b == &broken.back() ? "." : "; ");
        out << "</p>";
    }
    out << "</header>\n";
}

// Writes the summary: one card a figure, green or red where it judges.
void WriteCards(const Account& a, std::ostream& out) {
    const bool budgetOk = a.mismatchCount == 0;
    // True as well when no skill was checked at all, which is why the boosts card tests
    // `skillsChecked` before it trusts this flag.
    const bool ruleOk = a.skillsWrong == 0;
    out << "<div class=\"cards\">";
    const size_t broken = BrokenRules(a).size();
    // The card shows the code that JudgedExitCode derives from the account; zero alone is green.
    const int code = JudgedExitCode(a);
    Card(out, std::to_string(code), "exit code", code == 0 ? "ok" : "bad");
    Card(out, broken == 0 ? "all kept" : Thousands(broken) + " broken", "the plugin's rules",
         broken == 0 ? "ok" : "bad");
    Card(out, Thousands(a.notifications.size()), "notifications");
    // Dropped boosts are added to the recorded ones, so the figure is the run's total and not the
    // length of the table: 1500 recorded and 20 dropped show as 1520. The label and colour have
    // three states, and with nothing checked the card stays neutral instead of claiming that the
    // rule held.
    Card(out, Thousands(a.boosts.size() + a.boostsDropped),
         a.skillsChecked == 0 ? "boosts"
         : ruleOk             ? "boosts, all by the rule"
                              : "boosts, some against the rule",
         a.skillsChecked == 0 ? ""
         : ruleOk             ? "ok"
                              : "bad");
    Card(out, Thousands(a.toggles.size()), "toggles");
    // This rests on the mismatch count, not on the list of mismatches that the budget section
    // prints.
    Card(out, budgetOk ? "all equal" : Thousands(a.mismatchCount) + " differ",
         "game calls per pass vs budget", budgetOk ? "ok" : "bad");
    Card(out, Thousands(a.maxCallsInPass), "most game calls in a pass");
    Card(out, Thousands(a.errorCount), "engine errors", a.errorCount == 0 ? "ok" : "bad");
    out << "</div>\n";
}

void WriteMapSection(const Account& a, std::ostream& out) {
    out << "<section id=\"map\"><h2>One sweep, seen from above</h2><p class=\"sub\">";
    // The wording takes the strongest thing the sweep did: a boost is looked for first, then a
    // listing, and "ran" is left when neither is found. Without a map the paragraph stays empty,
    // and WriteSweepMap says in its place that there is nothing to draw.
    if (a.map.present)
        out << "Pass " << a.map.pass << " at " << Seconds(a.map.timeMs) << ": the first sweep that "
            << (std::any_of(a.map.actors.begin(), a.map.actors.end(),
                            [](const MapActor& m) { return m.boosted; })
                    ? "led to a boost"
                : std::any_of(a.map.actors.begin(), a.map.actors.end(),
                              [](const MapActor& m) { return m.listed; })
                    ? "listed an actor"
                    : "ran")
            << ". North is up; the grid lines are 1000 units apart.";
    // The drawing and its legend sit in two sibling divs inside "mapwrap"; the three closing tags
    // at the end match the wrapper, the second div and the section.
    out << "</p><div class=\"mapwrap\"><div>";
    WriteSweepMap(a, out);
    out << "</div><div>";
    WriteSweepMapSide(a, out);
    out << "</div></div></section>\n";
}

void WriteTimelineSection(const Account& a, std::ostream& out) {
    out << "<section id=\"timeline-section\"><h2>Timeline</h2><p class=\"sub\">Each actor's health "
           "fraction "
           "and eleven skills over the run, with the combat, the sweeping (a window of at most 45 "
           "seconds from the start of a fight, each span marked with how long it ran) and the "
           "notifications.";
    // Said only when actors were left out, so that a reader does not take the drawn panels for the
    // full set.
    if (a.actorsNotShown > 0)
        out << " " << Thousands(a.actorsNotShown) << " more listed actors are not drawn.";
    out << "</p>";
    WriteTimelineLegend(out);
    WriteTimeline(a, out);
    out << "</section>\n";
}

// One row an actor the sweep listed: what became of its listings, verdict by verdict.
void WriteVerdictsSection(const Account& a, std::ostream& out) {
    out << "<section id=\"verdicts\"><h2>Why each actor was or was not boosted</h2><p "
           "class=\"sub\">An actor is boosted when its first health read lies between 0.05 and "
           "0.35 and its re-read differs from the last fraction. That fraction is one for all "
           "actors: the fraction of the latest boost, and before any boost the baseline that "
           "the first actor ever in the band took.</p>";
    // This path returns early and so has to close the section itself; the closing tag at the end
    // of the function is not reached.
    if (a.listedActors.empty()) {
        out << "<p>The sweep listed no one.</p></section>\n";
        return;
    }
    out << "<div class=\"scroll\"><table class=\"data\"><tr><th>actor</th><th "
           "class=\"num\">form id</th><th class=\"num\">listings</th><th>listed</th><th>what "
           "became of them</th></tr>";
    for (size_t row = 0; row < a.listedActors.size() && row < RowsMost; ++row) {
        const ActorVerdicts& v = a.listedActors[row];
        // A 32-bit id takes at most eight hex digits, so "0x", the digits and the terminator need
        // 11 of the 16 bytes.
        char id[16];
        std::snprintf(id, sizeof id, "0x%X", v.formId);
        out << "<tr class=\"verdicts\"><td class=\"nw\">" << ShownText(v.name)
            << "</td><td class=\"num\">" << id << "</td><td class=\"num\">"
            << Thousands(v.Listings()) << "</td><td class=\"nw listed-span\">" << ListedSpan(v)
            << "</td><td><div class=\"chips\">";
        // The index k serves three purposes: the slot in `counts`, the row of VerdictTable and, by
        // the cast, the Verdict value. The three must keep the same order, or a chip would carry
        // another verdict's class or words. Verdicts with a zero count get no chip.
        for (int k = 0; k < VerdictCount; ++k)
            if (v.counts[static_cast<size_t>(k)] != 0)
                out << "<span class=\"chip verdict " << VerdictTable[k].key << "\">"
                    << EscapeHtml(VerdictItem(v, static_cast<Verdict>(k))) << "</span>";
        out << "</div></td></tr>";
    }
    out << "</table></div>";
    // Actors missing from the table come from two places: those the account did not keep and those
    // past RowsMost. With 1200 kept and 30 left out this is 30 + 1200 - 1000 = 230. The minimum
    // never exceeds the size, so the unsigned subtraction cannot wrap.
    const uint64_t later =
        a.listedActorsLeftOut + a.listedActors.size() - std::min(a.listedActors.size(), RowsMost);
    if (later > 0)
        out << "<p class=\"sub\">" << Thousands(later)
            << " more actors are counted in account.json, not listed here.</p>";
    out << "</section>\n";
}

void WriteBoostsSection(const Account& a, std::ostream& out) {
    out << "<section id=\"boosts\"><h2>Boosts</h2><p class=\"sub\">Every boost, each skill before "
           "&#8594; after. "
           "The rule: after = min(160, before + 20 &#215; (1 &#8722; health)), computed in double "
           "and "
           "stored as a 32-bit float.</p>";
    if (a.boosts.empty())
        out << "<p>None.</p>";
    else {
        out << "<div class=\"scroll\"><table class=\"data\"><tr><th class=\"num\">time</th><th "
               "class=\"num\">pass</th>"
               "<th>actor</th><th class=\"num\">health</th><th>skills</th><th>rule</th></tr>";
        // The rows are the first RowsMost records in the account's order; what the cut leaves out
        // is added up after the table.
        for (size_t row = 0; row < a.boosts.size() && row < RowsMost; ++row) {
            const BoostRecord& b = a.boosts[row];
            out << "<tr><td class=\"num\">" << Seconds(b.timeMs) << "</td><td class=\"num\">"
                << Thousands(b.pass) << "</td><td class=\"nw\">" << ShownText(b.actor)
                << "</td><td class=\"num\">" << Fixed(b.health, 3)
                << "</td><td><div class=\"chips\">";
            for (const SkillChange& s : b.skills)
                out << "<span class=\"chip\">" << EscapeHtml(s.name) << " <b>"
                    << ShortNumber(s.before) << " &#8594; " << ShortNumber(s.after)
                    << "</b></span>";
            // The pill repeats the verdict stored with the record. Nothing is recomputed from the
            // rounded numbers shown in the row, which could disagree with the stored floats.
            out << "</div></td><td>"
                << (b.ruleHolds ? "<span class=\"pill ok\">holds</span>"
                                : "<span class=\"pill bad\">broken</span>")
                << "</td></tr>";
        }
        out << "</table></div>";
        // Boosts the account dropped and those past the row limit are reported as one number: 1500
        // kept and 20 dropped give 20 + 1500 - 1000 = 520.
        const uint64_t later =
            a.boostsDropped + a.boosts.size() - std::min(a.boosts.size(), RowsMost);
        if (later > 0)
            out << "<p class=\"sub\">" << Thousands(later)
                << " later boosts are counted but not listed.</p>";
    }
    out << "</section>\n";
}

void WriteNotificationsSection(const Account& a, std::ostream& out) {
    out << "<section id=\"notifications\"><h2>Notifications and toggles</h2>";
    if (a.notifications.empty())
        out << "<p>None.</p>";
    else {
        out << "<div class=\"scroll\"><table class=\"data\"><tr><th class=\"num\">time</th><th "
               "class=\"num\">pass</th>"
               "<th>text</th><th>about</th></tr>";
        // `toggle` is the next toggle not yet matched to a notification, and `row` counts the
        // notifications seen, including those past the table's limit.
        size_t toggle = 0, row = 0;
        for (const NotificationRecord& n : a.notifications) {
            std::string about = n.actor.empty() ? "" : "after boosting " + ShownText(n.actor);
            // Notifications carry no link to their toggle, so the two lists are paired by order:
            // each text other than the warning takes the next toggle. For a warning followed by
            // two other texts, the second and third rows take toggles 0 and 1. Both lists must
            // therefore be in time order. When the toggles run out, the row keeps the text made
            // from the actor.
            if (n.text != WarningText && toggle < a.toggles.size()) {
                const ToggleRecord& t = a.toggles[toggle++];
                // In a replay the state is not judged, so only the fact of a toggle is given.
                // Otherwise a state of 0 means that the behaviour is on, and any other value that
                // it is off.
                about = a.replay ? "toggle (not judged in a replay)"
                                 : "toggle: state now " + std::to_string(t.stateAfter) +
                                       ", behaviour " + (t.stateAfter == 0 ? "on" : "off");
            }
            // The counter rises before the test and the loop runs to the end, so after it `row` is
            // the full number of notifications: 1005 of them print 1000 rows and then "5 later".
            if (++row <= RowsMost)
                out << "<tr><td class=\"num\">" << Seconds(n.timeMs) << "</td><td class=\"num\">"
                    << Thousands(n.pass) << "</td><td>" << ShownText(n.text) << "</td><td>" << about
                    << "</td></tr>";
        }
        out << "</table></div>";
        if (row > RowsMost)
            out << "<p class=\"sub\">" << Thousands(row - RowsMost)
                << " later notifications are in account.json, not listed here.</p>";
    }
    // This stands outside the branch above, so edits are listed even in a run that had no
    // notification.
    if (!a.edits.empty()) {
        out << "<h2 style=\"margin-top:16px\">Settings edits by hand</h2><table "
               "class=\"data\"><tr><th class=\"num\">time</th>"
               "<th>edit</th><th class=\"num\">state after</th></tr>";
        for (const NoteRecord& e : a.edits)
            out << "<tr><td class=\"num\">" << Seconds(e.timeMs) << "</td><td>"
                << ShownText(e.text, DescriptionBytes) << "</td><td class=\"num\">" << e.value
                << "</td></tr>";
        out << "</table>";
    }
    out << "</section>\n";
}

void WriteBudgetSection(const Account& a, std::ostream& out) {
    out << "<section id=\"budget\"><h2>Game calls per pass</h2><p class=\"sub\">The budget of a "
           "pass: its own calls "
           "(2 out of combat, 3 in combat, 4 on the pass that opens the window), per sweep 4 a "
           "sample, 49 a sample "
           "not finding the player and 1 a listing, the examination (GetForm and one health read "
           "per listed actor, "
           "more for actors in the band: the baseline, the re-read, 23 calls and the warning per "
           "boost), and 1 per "
           "toggle.</p><table class=\"data\"><tr><th>kind of pass</th><th class=\"num\">passes</th>"
           "<th class=\"num\">calls</th><th class=\"num\">budget</th><th "
           "class=\"num\">equal</th></tr>";
    // A kind that never occurred is skipped, since its smallest and largest counts describe no
    // pass.
    for (const PassKindStats& k : a.kinds) {
        if (k.passes == 0)
            continue;
        // Equal ends are written as one number, so 2 and 2 give "2", while 2 and 4 give the two
        // joined by a dash. The dash is an HTML entity, so the result must not be escaped again.
        auto range = [](uint64_t lo, uint64_t hi) {
            return lo == hi ? Thousands(lo) : Thousands(lo) + "&#8211;" + Thousands(hi);
        };
        out << "<tr><td>" << k.name << "</td><td class=\"num\">" << Thousands(k.passes)
            << "</td><td class=\"num\">" << range(k.callsMin, k.callsMax)
            << "</td><td class=\"num\">" << range(k.budgetMin, k.budgetMax)
            << "</td><td class=\"num\">"
            << (k.matching == k.passes
                    ? "<span class=\"pill ok\">all</span>"
                    : "<span class=\"pill bad\">" + Thousands(k.matching) + "</span>")
            << "</td></tr>";
    }
    out << "</table>";
    // The first entry is called the first sweep and an entry after it the costliest, told apart by
    // address, so the order of `sweeps` carries meaning. The terms are printed, not added here;
    // the total is the stored budget. Own 3, 180 samples, 42 not finding the player, 2 listings
    // and an examination of 4 come to 3 + 720 + 2058 + 2 + 4 = 2787.
    for (const SweepBreakdown& s : a.sweeps)
        out << "<p class=\"sub\" style=\"margin-top:10px\">"
            << (&s == &a.sweeps.front() ? "First sweep" : "Costliest sweep") << ", pass "
            << Thousands(s.pass) << " at " << Seconds(s.timeMs) << ": " << Thousands(s.own)
            << " own" << (s.toggle ? " + 1 toggle" : "") << " + 4 &#215; " << Thousands(s.samples)
            << " samples + 49 &#215; " << Thousands(s.notPlayer) << " not finding the player + "
            << Thousands(s.listings) << " listings + " << Thousands(s.examination)
            << " examination = <b>" << Thousands(s.budget) << "</b>; the plugin made "
            << Thousands(s.calls) << ".</p>";
    // Appears only when there are mismatches to explain; each row sets the calls beside the budget
    // and gives the recorded reason.
    if (!a.mismatches.empty()) {
        out << "<table class=\"data\" style=\"margin-top:10px\"><tr><th class=\"num\">pass</th><th "
               "class=\"num\">time</th>"
               "<th>kind</th><th class=\"num\">calls</th><th class=\"num\">budget</th><th>what "
               "differs</th></tr>";
        for (const PassMismatch& m : a.mismatches)
            out << "<tr><td class=\"num\">" << Thousands(m.pass) << "</td><td class=\"num\">"
                << Seconds(m.timeMs) << "</td><td>" << m.kind << "</td><td class=\"num\">"
                << Thousands(m.calls) << "</td><td class=\"num\">" << Thousands(m.budget)
                << "</td><td>" << EscapeHtml(m.why) << "</td></tr>";
        out << "</table>";
    }
    out << "</section>\n";
}

void WriteErrorsSection(const Account& a, std::ostream& out) {
    // Unlike the sections above, this one is left out of the page entirely when it has nothing to
    // tell. A stray ini file is enough to bring it up even with no error counted.
    if (a.errorCount > 0 || a.strayIniWritten) {
        out << "<section id=\"errors\"><h2>Engine errors</h2><ul>";
        for (const std::string& e : a.errors)
            out << "<li>" << ShownText(e, DescriptionBytes) << "</li>";
        // The count may run past the messages kept: 250 errors with 100 kept end in "and 150
        // more". The comparison also guards the unsigned subtraction.
        if (a.errorCount > a.errors.size())
            out << "<li>and " << Thousands(a.errorCount - a.errors.size()) << " more</li>";
        if (a.strayIniWritten)
            out << "<li>A Zarvok.ini was written in the game's current directory, where the plugin "
                   "never reads it.</li>";
        out << "</ul></section>\n";
    }
}

} // namespace

// WriteHead opens html, body and main, and the footer written last closes them, so the head has to
// come first and the footer last. Each section between them opens and closes its own tags and
// reads only the account, so a section can be moved without touching the others.
void WriteReportHtml(const Account& a, std::ostream& out) {
    WriteHead(a, out);
    WriteCards(a, out);
    WriteMapSection(a, out);
    WriteTimelineSection(a, out);
    WriteVerdictsSection(a, out);
    WriteBoostsSection(a, out);
    WriteNotificationsSection(a, out);
    WriteBudgetSection(a, out);
    WriteErrorsSection(a, out);
    // The trace is mentioned only when the run has one. Of the footer's parts only the game folder
    // is variable text, and it is escaped.
    out << "<footer>" << (a.traceFile.empty() ? "" : "trace: trace.jsonl &#183; ")
        << "account: account.json &#183; game folder: " << EscapeHtml(a.gameFolder)
        << "</footer>\n</main>\n</body>\n</html>\n";
}

} // namespace sim
