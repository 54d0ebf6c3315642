/*
 * Sums up what became of each actor's listings while the run goes on, then writes the sums out as
 * a sorted, bounded list. OnOutcome keeps one tally per actor handle: counts, first and last
 * listing times, the range of health outside the band and the latest case of each verdict. Finish
 * only reads the tallies, and looks names and form ids up in the cast at that point.
 */
#include "sim/account/VerdictTally.h"

#include <algorithm>
#include <vector>

namespace sim {

void VerdictTally::OnOutcome(const ListingOutcome& o) {
    Tally& t = byActor_[o.actor];
    const size_t v = static_cast<size_t>(o.verdict);
    // All counts are still zero only before the first outcome, so the increment below has to come
    // after this test and the one for the band.
    const bool firstListing =
        std::all_of(t.counts.begin(), t.counts.end(), [](uint32_t c) { return c == 0; });
    if (firstListing)
        t.firstListedMs = o.listedMs;
    t.lastListedMs = o.listedMs;
    if (o.verdict == Verdict::OutsideBand) {
        const bool first = t.counts[v] == 0;
        // The first reading replaces the initial 0, which would otherwise stay the minimum:
        // readings 0.5 and 1.0 give 0.5 to 1.0.
        t.outsideLow = first ? o.health : std::min(t.outsideLow, o.health);
        t.outsideHigh = first ? o.health : std::max(t.outsideHigh, o.health);
    }
    ++t.counts[v];
    t.latest[v] = {o.timeMs, o.otherMs, o.health, o.otherHealth, o.other};
}

void VerdictTally::Finish(const Cast& cast, Account& a) const {
    struct Entry {
        uint32_t handle;
        const Tally* tally;
        uint64_t listings;
        int line; // a named actor's line in the scenario; crowds after them
    };
    std::vector<Entry> order;
    order.reserve(byActor_.size());
    for (const auto& [handle, tally] : byActor_) {
        uint64_t listings = 0;
        for (uint32_t c : tally.counts)
            listings += c;
        const Cast::Member* m = cast.ByHandle(handle);
        const bool named = m != nullptr && m->facts->role != ActorFacts::Role::Crowd;
        order.push_back({handle, &tally, listings, named ? m->facts->scenarioLine : INT32_MAX});
    }
    // The handle breaks ties, so the order does not depend on how the unordered map iterates.
    std::sort(order.begin(), order.end(), [](const Entry& x, const Entry& y) {
        if (x.line != y.line)
            return x.line < y.line;
        if (x.listings != y.listings)
            return x.listings > y.listings;
        return x.handle < y.handle;
    });
    for (const Entry& e : order) {
        // Because the list is sorted, the actors past the limit are the last ones; their counts
        // are still summed by verdict.
        if (a.listedActors.size() == ActorsKept) {
            ++a.listedActorsLeftOut;
            for (int v = 0; v < VerdictCount; ++v)
                a.leftOutCounts[static_cast<size_t>(v)] += e.tally->counts[static_cast<size_t>(v)];
            continue;
        }
        ActorVerdicts& out = a.listedActors.emplace_back();
        out.name = cast.NameOf(e.handle);
        out.handle = e.handle;
        out.formId = cast.FormIdOf(e.handle);
        out.named = e.line != INT32_MAX;
        out.firstListedMs = e.tally->firstListedMs;
        out.lastListedMs = e.tally->lastListedMs;
        out.outsideLow = e.tally->outsideLow;
        out.outsideHigh = e.tally->outsideHigh;
        for (size_t v = 0; v < VerdictCount; ++v) {
            out.counts[v] = e.tally->counts[v];
            const Case& c = e.tally->latest[v];
            if (out.counts[v] != 0)
                out.latest[v] = {c.timeMs, c.health,  cast.NameOf(c.other),
                                 c.other,  c.otherMs, c.otherHealth};
        }
    }
}

} // namespace sim
