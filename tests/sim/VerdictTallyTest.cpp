// The account's list of listed actors stays bounded however many actors a crowd lists:
// the scenario's own first, then the others by listings, and the rest counted together
// so that every listing is still accounted for.
#include "sim/account/VerdictTally.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Must stay well above ActorsKept, or no actor would be left out and the totals below would test
// nothing.
constexpr uint32_t CrowdCount = 1500;

sim::Cast MakeCast() {
    sim::Cast cast;
    auto enter = [&cast](uint32_t handle, const std::string& name, sim::ActorFacts::Role role,
                         int line) {
        auto facts = std::make_shared<sim::ActorFacts>();
        facts->handle = handle;
        facts->formId = handle + 0x100;
        facts->name = sim::ActorName::Of(name);
        facts->role = role;
        facts->scenarioLine = line;
        sim::Event e;
        e.kind = sim::EventKind::ActorEnters;
        e.actor = facts;
        cast.OnEvent(e);
    };
    enter(1, "Player", sim::ActorFacts::Role::Player, 3);
    enter(2, "Second named", sim::ActorFacts::Role::Named, 20);
    enter(3, "First named", sim::ActorFacts::Role::Named, 10);
    for (uint32_t i = 0; i < CrowdCount; ++i)
        enter(10 + i, "Townsperson", sim::ActorFacts::Role::Crowd, 30);
    return cast;
}

sim::ListingOutcome Outcome(uint32_t actor, sim::Verdict verdict) {
    sim::ListingOutcome o;
    o.actor = actor;
    o.verdict = verdict;
    // Depends on the handle alone, from 0.5 to 0.9, so an actor's listings all carry the same
    // health.
    o.health = 0.5f + float(actor % 5) / 10;
    return o;
}

TEST(VerdictTally, KeepsTheFirstThousandActorsAndCountsTheRest) {
    const sim::Cast cast = MakeCast();
    sim::VerdictTally tally;
    uint64_t fed = 0;
    // Actor i gets i % 7 + 1 listings, alternating from OutsideBand: i = 6 gets seven, four
    // OutsideBand and three Overwritten. The crowd's total is 5995.
    for (uint32_t i = 0; i < CrowdCount; ++i)
        for (uint32_t n = 0; n < i % 7 + 1; ++n, ++fed)
            tally.OnOutcome(
                Outcome(10 + i, n % 2 ? sim::Verdict::Overwritten : sim::Verdict::OutsideBand));
    // Fed last and listed once each, so neither early arrival nor a high count can earn them their
    // place at the front.
    for (uint32_t named : {2u, 3u}) {
        tally.OnOutcome(Outcome(named, sim::Verdict::Baseline));
        ++fed;
    }
    sim::Account account;
    tally.Finish(cast, account);

    ASSERT_EQ(account.listedActors.size(), sim::VerdictTally::ActorsKept);
    // The 2 is for the named actors; the player enters the cast but is never listed.
    EXPECT_EQ(account.listedActorsLeftOut, CrowdCount + 2 - sim::VerdictTally::ActorsKept);
    EXPECT_EQ(account.listedActors[0].name, "First named") << "in the scenario's order";
    EXPECT_EQ(account.listedActors[1].name, "Second named");
    EXPECT_TRUE(account.listedActors[0].named);
    EXPECT_FALSE(account.listedActors[2].named);
    // Starts at 3 because index 2 is the first of the crowd, and the named actors before it have
    // fewer listings. Ties are allowed.
    for (size_t i = 3; i < account.listedActors.size(); ++i)
        EXPECT_GE(account.listedActors[i - 1].Listings(), account.listedActors[i].Listings());
    uint64_t counted = 0;
    for (const sim::ActorVerdicts& v : account.listedActors)
        counted += v.Listings();
    for (uint64_t c : account.leftOutCounts)
        counted += c;
    EXPECT_EQ(counted, fed) << "every listing, kept or counted together";
    const sim::ActorVerdicts& most = account.listedActors[2];
    EXPECT_EQ(most.Listings(), 7u);
    EXPECT_EQ(most.counts[size_t(sim::Verdict::OutsideBand)], 4u);
    EXPECT_LE(most.outsideLow, most.outsideHigh);
}

} // namespace
