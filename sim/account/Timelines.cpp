/*
 * Gathers what happens to each actor during a run and copies a bounded choice of it into the
 * account. The On methods reach their actor through For, which creates the timeline on first use
 * and fills it from the cast. Health reads depend on NewPass clearing healthSeen_ between passes.
 * Choose comes last, since it copies the timelines as they then stand.
 */
#include "sim/account/Timelines.h"

#include <algorithm>

namespace sim {

namespace {

constexpr size_t TimelineActors = 8;

} // namespace

ActorTimeline& Timelines::For(uint32_t handle) {
    auto it = byHandle_.find(handle);
    if (it != byHandle_.end())
        return it->second;
    ActorTimeline& t = byHandle_[handle];
    t.handle = handle;
    t.name = cast_.NameOf(handle);
    const Cast::Member* a = cast_.ByHandle(handle);
    if (a == nullptr)
        return t;
    const ActorFacts& facts = *a->facts;
    t.formId = facts.formId;
    // Every role but Crowd counts as named here, while the second loop of Choose asks for
    // Role::Named exactly.
    t.named = facts.role != ActorFacts::Role::Crowd;
    t.scenarioLine = facts.scenarioLine;
    t.healthCurve = facts.healthCurve;
    t.healthLinear = facts.healthLinear;
    if (!t.named)
        t.constantHealth = a->health;
    t.startSkills = facts.skills;
    return t;
}

void Timelines::OnListed(uint32_t handle, double timeMs) {
    ActorTimeline& t = For(handle);
    ++t.listings;
    AddInterval(t.listed, timeMs, timeMs + 500, 200);
}

void Timelines::OnHealthRead(uint32_t handle, double timeMs, float health) {
    if (!healthSeen_.insert(handle).second)
        return;
    ActorTimeline& t = For(handle);
    // Only a change is stored. NaN equals nothing, itself included, so a NaN read is stored in
    // each pass that has one first.
    if (t.healthReads.empty() || !(t.healthReads.back().second == health))
        t.healthReads.emplace_back(timeMs, health);
}

void Timelines::OnBoost(const BoostRecord& b) {
    ActorTimeline& t = For(b.handle);
    ++t.boosts;
    // Each step holds the full set of skills: it starts from the step before, so a skill this
    // boost leaves alone carries on.
    SkillValues values = t.skillSteps.empty() ? t.startSkills : t.skillSteps.back().second;
    for (const SkillChange& s : b.skills) {
        const int i = SkillIndex(s.name);
        if (i >= 0)
            values[static_cast<size_t>(i)] = s.after;
    }
    t.skillSteps.emplace_back(b.timeMs, values);
}

void Timelines::Choose(uint32_t playerHandle, Account& a) {
    std::vector<const ActorTimeline*> order;
    for (const auto& [handle, t] : byHandle_)
        if (handle != playerHandle)
            order.push_back(&t);
    // The sort is stable, so ties keep the map's order of rising handles.
    std::stable_sort(order.begin(), order.end(),
                     [](const ActorTimeline* x, const ActorTimeline* y) {
                         // A crowd member boosted once goes before a named actor listed 50 times
                         // but never boosted.
                         if ((x->boosts > 0) != (y->boosts > 0))
                             return x->boosts > 0;
                         if (x->named != y->named)
                             return x->named;
                         return x->listings > y->listings;
                     });
    for (const ActorTimeline* t : order) {
        if (a.actors.size() < TimelineActors)
            a.actors.push_back(*t);
        else
            ++a.actorsNotShown;
    }
    for (const Cast::Member& m : cast_.Members()) {
        if (m.facts->role != ActorFacts::Role::Named || byHandle_.count(m.facts->handle))
            continue;
        if (a.actors.size() < TimelineActors)
            a.actors.push_back(For(m.facts->handle));
        else
            ++a.actorsNotShown;
    }
    // The choice is made; this only reorders it, by scenario line with crowds last.
    std::stable_sort(a.actors.begin(), a.actors.end(),
                     [](const ActorTimeline& x, const ActorTimeline& y) {
                         const int lx = x.named ? x.scenarioLine : 1 << 30,
                                   ly = y.named ? y.scenarioLine : 1 << 30;
                         return lx < ly;
                     });
}

} // namespace sim
