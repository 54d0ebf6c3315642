/*
 * Gathers one pass's samples and actor positions, and at the pass's end turns them into the
 * report's map or drops them. Samples pile up through OnSample, the first OnSweepWait freezes
 * where the actors stand, and EndPass ranks the pass and joins its verdicts to the frozen actors
 * by handle. The rank alone outlives the pass; once it reaches 3, nothing more is collected.
 */
#include "sim/account/SweepMapRecorder.h"

#include <cmath>
#include <map>
#include <set>

namespace sim {

namespace {

constexpr double MapHalfSize = 4200; // the map shows the player's square of 2 x 4200 units

// Counts what the map's samples found: a sample that found no one (0) is no actor.
void CountSamples(SweepMap& m) {
    std::set<uint32_t> others;
    m.samplesOnPlayer = m.samplesOnNoOne = m.samplesOnOthers = 0;
    for (const MapSample& s : m.samples) {
        if (s.found == m.playerHandle)
            ++m.samplesOnPlayer;
        else if (s.found == 0)
            ++m.samplesOnNoOne;
        else {
            ++m.samplesOnOthers;
            others.insert(s.found);
        }
    }
    m.othersFound = others.size();
}

} // namespace

void SweepMapRecorder::OnSample(float x, float y, uint32_t found) {
    if (Wanted())
        samples_.push_back({x, y, found});
}

void SweepMapRecorder::OnSweepWait(const Cast& cast, uint32_t playerHandle) {
    if (snapshotTaken_ || !Wanted())
        return;
    // Set before the player is looked up, so a cast without members still counts as a snapshot, an
    // empty one, and EndPass can accept the pass.
    snapshotTaken_ = true;
    const Cast::Member* player = cast.ByHandle(playerHandle);
    if (player == nullptr && !cast.Members().empty())
        player = &cast.Members().front();
    if (player == nullptr)
        return;
    playerX_ = player->position.x;
    playerY_ = player->position.y;
    for (const Cast::Member& a : cast.Members()) {
        // The bounds are inclusive: with the player at x 1000 and y equal, an actor at x 5200 is
        // kept and one at 5201 only raises beyond_.
        if (std::fabs(double(a.position.x) - playerX_) <= MapHalfSize &&
            std::fabs(double(a.position.y) - playerY_) <= MapHalfSize) {
            MapActor m;
            m.name = a.facts->name.Whole();
            m.handle = a.facts->handle;
            m.x = a.position.x;
            m.y = a.position.y;
            m.player = &a == player;
            snapshot_.push_back(m);
        } else
            ++beyond_;
    }
}

void SweepMapRecorder::EndPass(bool swept, uint64_t pass, double startMs, uint32_t playerHandle,
                               const std::vector<uint32_t>& listed,
                               const std::vector<ListingOutcome>& outcomes,
                               const std::vector<uint32_t>& boosted, const Cast& cast,
                               SweepMap& m) {
    // Only a strictly higher rank replaces the map: of passes ranked 1, 2, 2 and 3 in turn, the
    // third changes nothing and the others each become the map.
    const int priority = !boosted.empty() ? 3 : !listed.empty() ? 2 : 1;
    if (swept && priority > priority_ && snapshotTaken_) {
        priority_ = priority;
        m.present = true;
        m.pass = pass;
        m.timeMs = startMs;
        m.playerX = playerX_;
        m.playerY = playerY_;
        m.playerHandle = playerHandle;
        m.samples = std::move(samples_);
        // Counts from the map itself, so its samples and playerHandle must be set first.
        CountSamples(m);
        m.actors = std::move(snapshot_);
        m.actorsBeyond = beyond_;
        const std::set<uint32_t> listedSet(listed.begin(), listed.end());
        const std::set<uint32_t> boostedSet(boosted.begin(), boosted.end());
        // An actor overwritten and listed again in the pass keeps its last verdict.
        std::map<uint32_t, const ListingOutcome*> last;
        for (const ListingOutcome& o : outcomes)
            last[o.actor] = &o;
        for (MapActor& a : m.actors) {
            a.listed = listedSet.count(a.handle) != 0;
            a.boosted = boostedSet.count(a.handle) != 0;
            auto it = last.find(a.handle);
            if (it == last.end())
                continue;
            const ListingOutcome& o = *it->second;
            a.judged = true;
            a.examined = o.verdict != Verdict::Overwritten;
            a.verdict = o.verdict;
            a.why = {o.timeMs, o.health, cast.NameOf(o.other), o.other, o.otherMs, o.otherHealth};
        }
    }
    // Needed for a pass that was not taken too, or its samples would mix into the next one's.
    samples_.clear();
    snapshot_.clear();
    snapshotTaken_ = false;
    beyond_ = 0;
    playerX_ = playerY_ = 0;
}

} // namespace sim
