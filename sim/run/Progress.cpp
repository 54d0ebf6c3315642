/*
 * Prints a progress line to stderr at the end of a pass, once the line is due. Start chooses the
 * intervals by whether stderr is a console, and without it EndOfPass does nothing. The share done
 * comes from the run's limits, Line makes the text, and shownLength_ carries the length on screen
 * over to the next rewrite and to Clear.
 */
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

std::string Progress::Line(uint64_t passes, uint64_t passLimit, double simulatedMs,
                           double durationMs, double done, double wallSeconds) {
    std::string line = "zarvok-sim: pass " + Thousands(passes);
    if (passLimit != UINT64_MAX)
        line += " of " + Thousands(passLimit);
    line += ", " + Seconds(simulatedMs) + " simulated";
    if (std::isfinite(durationMs))
        line += " of " + Seconds(durationMs);
    char share[16];
    std::snprintf(share, sizeof share, "; %d%% done", static_cast<int>(done * 100));
    line += share;
    // After 30 s with a quarter done, 30 * 0.75 / 0.25 gives 90 s left. At 0 there is no pace to
    // go by, and the division would fail.
    if (done > 0)
        line += ", " + WallTime(wallSeconds * (1 - done) / done) + " left at this pace";
    return line;
}

void Progress::EndOfPass(uint64_t passes, double simulatedMs) {
    if (!started_)
        return;
    const double now = WallSeconds();
    if (now < dueSeconds_)
        return;
    // Counted from now and not from the missed due time, so one long pass brings one line and no
    // burst of late ones.
    dueSeconds_ = now + everySeconds_;
    double done = 0;
    if (passLimit_ != UINT64_MAX && passLimit_ > 0)
        done = double(passes) / double(passLimit_);
    // The run ends at whichever limit comes first, so the larger share is the true one. An
    // unbounded limit adds nothing.
    if (std::isfinite(durationMs_) && durationMs_ > 0)
        done = std::max(done, simulatedMs / durationMs_);
    const std::string line = Line(passes, passLimit_, simulatedMs, durationMs_, std::min(done, 1.0),
                                  now - startSeconds_);
    if (!console_) {
        Print(stderr, line + "\n");
        return;
    }
    // Spaces cover the tail of a longer line before: 80 characters followed by 74 need 6 spaces.
    Print(stderr,
          "\r" + line +
              std::string(shownLength_ > line.size() ? shownLength_ - line.size() : 0, ' '));
    shownLength_ = line.size();
}

void Progress::Clear() {
    if (console_ && shownLength_ > 0)
        Print(stderr, "\r" + std::string(shownLength_, ' ') + "\r");
    shownLength_ = 0;
}

} // namespace sim
