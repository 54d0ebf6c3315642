/*
 * Builds the short phrases that explain an actor's verdicts. VerdictItem puts the count, the
 * verdict's words and a detail together, and takes the detail from OutsideDetail for the band,
 * from its own text for an overwritten listing and from VerdictDetail for the rest. Fractions show
 * three decimals, times show as seconds, and other actors' names are cut through Echo.
 */
#include "sim/account/VerdictText.h"

#include "sim/account/TextFormat.h"
#include "sim/input/Echo.h"

namespace sim {

namespace {

// Compares handles, not names, so another actor of the same name is still shown by name.
std::string Whose(const VerdictCase& c, uint32_t actor) {
    return c.otherHandle == actor ? std::string("its own") : Echo(c.other, 40) + "'s";
}

} // namespace

std::string VerdictDetail(Verdict verdict, const VerdictCase& c, uint32_t actor) {
    switch (verdict) {
    case Verdict::BoostedRereadOutsideBand:
        return "(re-read " + Fixed(c.health, 3) + ")";
    case Verdict::OutsideBand:
        return "(" + Fixed(c.health, 3) + ")";
    case Verdict::Baseline:
        return "(" + Fixed(c.health, 3) + ")";
    case Verdict::SameAsBaseline:
        return "(" + Whose(c, actor) + " " + Fixed(c.otherHealth, 3) + ", taken at " +
               Seconds(c.otherMs) + ")";
    case Verdict::SameAsLastBoost:
        return "(" + Whose(c, actor) + " " + Fixed(c.otherHealth, 3) + " at " + Seconds(c.otherMs) +
               ")";
    case Verdict::Overwritten:
        return "(by " + Echo(c.other, 40) + ")";
    case Verdict::Boosted:
    case Verdict::NotANumber:
        return {};
    }
    return {};
}

std::string OutsideDetail(const ActorVerdicts& a) {
    if (a.outsideLow == a.outsideHigh)
        return "(" + Fixed(a.outsideLow, 3) + ")";
    return "(" + Fixed(a.outsideLow, 3) + " to " + Fixed(a.outsideHigh, 3) + ")";
}

std::string ListedSpan(const ActorVerdicts& a) {
    // Several listings at one and the same time also read "at", as a span would repeat the time.
    if (a.Listings() == 1 || a.firstListedMs == a.lastListedMs)
        return "at " + Seconds(a.firstListedMs);
    return "from " + Seconds(a.firstListedMs) + " to " + Seconds(a.lastListedMs);
}

std::string VerdictItem(const ActorVerdicts& a, Verdict verdict) {
    const size_t v = static_cast<size_t>(verdict);
    std::string detail = verdict == Verdict::OutsideBand ? OutsideDetail(a)
                         : verdict == Verdict::Overwritten
                             ? "(last by " + Echo(a.latest[v].other, 40) + ")"
                             : VerdictDetail(verdict, a.latest[v], a.handle);
    // Boosted and NotANumber have an empty detail, and then no space is left at the end.
    return Thousands(a.counts[v]) + " " + WordsOf(verdict).words +
           (detail.empty() ? "" : " " + detail);
}

} // namespace sim
