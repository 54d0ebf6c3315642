#include "sim/run/Progress.h"

#include "sim/account/TextFormat.h"
#include "sim/input/Console.h"
#include "sim/run/WallClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// The line in place is cheap to rewrite and a console shows it at once; a line into a
// log is kept, so it comes seldom.
constexpr double ConsoleFirst = 2, ConsoleEvery = 0.5;
constexpr double LogFirst = 10, LogEvery = 10;
constexpr size_t FreeColumns = 3;

// Writes a wall time as people read one: "41 s", "3 min 05 s", "2 h 07 min".
std::string WallTime(double seconds) {
    // Rounding comes before the choice of unit, so 59.6 s reads "1 min 00 s" and never "60 s".
    const auto s = static_cast<uint64_t>(std::max(0.0, std::round(seconds)));
    char text[48];
    if (s < 60)
        std::snprintf(text, sizeof text, "%llu s", static_cast<unsigned long long>(s));
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%llu min %02llu s",
                      static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%llu h %02llu min",
                      static_cast<unsigned long long>(s / 3600),
                      static_cast<unsigned long long>(s / 60 % 60));
    return text;
}

} // namespace

double Progress::Stand::Done() const {
    double done = 0;
    if (passLimit != UINT64_MAX && passLimit > 0)
        done = double(passes) / double(passLimit);
    if (std::isfinite(durationMs) && durationMs > 0)
        done = std::max(done, simulatedMs / durationMs);
    return std::min(done, 1.0);
}

bool Progress::Stand::PassesLead() const {
    if (passLimit == UINT64_MAX)
        return false;
    if (!std::isfinite(durationMs) || durationMs <= 0)
        return true;
    return double(passes) / double(std::max<uint64_t>(passLimit, 1)) >= simulatedMs / durationMs;
}

void Progress::Start(uint64_t passLimit, double durationMs, uint64_t everyMs) {
    started_ = true;
    console_ = IsConsole(stderr);
    passLimit_ = passLimit;
    durationMs_ = durationMs;
    startSeconds_ = WallSeconds();
    everySeconds_ = everyMs != 0 ? everyMs / 1000.0 : console_ ? ConsoleEvery : LogEvery;
    dueSeconds_ = startSeconds_ + (everyMs != 0 ? everySeconds_
                                   : console_   ? ConsoleFirst
                                                : LogFirst);
}

std::string Progress::Line(const Stand& stand, double wallSeconds, size_t columns) {
    const bool passesLead = stand.PassesLead();
    const bool timeLeads = !passesLead && std::isfinite(stand.durationMs);
    const std::string where =
        "pass " + Thousands(stand.passes) + (passesLead ? " of " + Thousands(stand.passLimit) : "");
    const std::string simulated = Seconds(stand.simulatedMs) + " simulated" +
                                  (timeLeads ? " of " + Seconds(stand.durationMs) : "");
    const double done = stand.Done();
    const std::string share = std::to_string(static_cast<int>(done * 100)) + "%";
    const std::string left =
        done > 0 ? ", " + WallTime(wallSeconds * (1 - done) / done) + " left" : "";
    const std::string own = "zarvok-sim: ";
    const std::string lead = timeLeads ? simulated : where;
    // From the whole line to the share alone: the first that fits.
    const std::string forms[] = {own + where + ", " + simulated + "; " + share + " done" + left +
                                     (left.empty() ? "" : " at this pace"),
                                 own + where + ", " + simulated + "; " + share + " done" + left,
                                 own + lead + "; " + share + " done" + left,
                                 lead + "; " + share + " done" + left,
                                 share + " done" + left,
                                 share};
    for (const std::string& form : forms)
        if (form.size() <= columns)
            return form;
    return {};
}

void Progress::EndOfPass(uint64_t passes, double simulatedMs) {
    if (!started_)
        return;
    const double now = WallSeconds();
    if (now < dueSeconds_)
        return;
    dueSeconds_ = now + everySeconds_;
    const Stand stand{passes, passLimit_, simulatedMs, durationMs_};
    if (!console_) {
        Print(stderr, Line(stand, now - startSeconds_, AccountColumns) + "\n");
        return;
    }
    // The console's last columns are left free: a line that fills the last one would
    // move the cursor on to the next line, and so would the "^C" that a terminal echoes
    // after the line; the next rewrite, or the line's removal, would then begin there.
    // Spaces cover what is left of a longer line before.
    const size_t columns = ConsoleColumns(stderr);
    const size_t width = columns > FreeColumns ? columns - FreeColumns : AccountColumns;
    const std::string line = Line(stand, now - startSeconds_, width);
    const size_t shown = std::max(line.size(), std::min(shownLength_, width));
    Print(stderr, "\r" + line + std::string(shown - line.size(), ' '));
    shownLength_ = shown;
}

void Progress::Clear() {
    if (console_ && shownLength_ > 0)
        Print(stderr, "\r" + std::string(shownLength_, ' ') + "\r");
    shownLength_ = 0;
}

} // namespace sim
