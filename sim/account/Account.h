// What a run showed: notifications, toggles, boosts, game calls per pass against the
// budget, one sweep for the map and each actor's timeline. The RunAnalyzer builds it
// from the event stream alone; the report is drawn from it alone.
#pragma once

#include "sim/account/Verdicts.h"
#include "sim/events/Values.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct SkillChange {
    std::string name;
    float before = 0, after = 0;
    float expected = 0;      // what the boost rule gives from `before` and the health fraction
    bool followsRule = true; // `after` is `expected`: judged once, when the boost closes
};

struct BoostRecord {
    double timeMs = 0;
    uint64_t pass = 0;
    std::string actor;
    uint32_t handle = 0, formId = 0;
    float health = 0;                // the re-read health fraction that the bonus comes from
    std::vector<SkillChange> skills; // in the order forced
    bool warned = false;             // "Be Careful!" followed the forces
    bool ruleHolds = true;
};

struct NotificationRecord {
    double timeMs = 0;
    uint64_t pass = 0;
    std::string text;
    std::string actor;      // for a warning: the actor boosted just before
    bool debugSeen = false; // the same text reached the debugger output first
};

struct ToggleRecord {
    double timeMs = 0;
    uint64_t pass = 0;
    std::string text;         // what the plugin showed
    std::string expectedText; // what the rule gives: the file's state at the press, switched
    int32_t stateAfter = 0;   // the settings file's state read right after the toggle's write
};

// A note of the world: a hand edit (value: the state after it) or a key going down
// (value: the key) or up (value 0).
struct NoteRecord {
    double timeMs = 0;
    uint64_t pass = 0;
    std::string topic, text;
    int32_t value = 0;
    uint8_t virtualKey = 0; // a key's note: the key
};

struct PassKindStats {
    std::string name;
    uint64_t passes = 0, matching = 0, calls = 0;
    uint64_t callsMin = UINT64_MAX, callsMax = 0, budgetMin = UINT64_MAX, budgetMax = 0;
};

struct PassMismatch {
    uint64_t pass = 0;
    double timeMs = 0;
    std::string kind;
    uint64_t calls = 0, budget = 0;
    std::string why;
};

// The budget of one in-combat pass that swept, term by term.
struct SweepBreakdown {
    uint64_t pass = 0;
    double timeMs = 0;
    uint64_t own = 0;         // GetPlayer, IsInCombat, the real-time reads
    uint64_t toggle = 0;      // the toggle's notification
    uint64_t samples = 0;     // 4 calls each
    uint64_t notPlayer = 0;   // samples that found someone else: 49 calls each
    uint64_t listings = 0;    // 1 call each
    uint64_t examination = 0; // GetForm, health reads, skill reads and forces, warnings
    uint64_t listedActors = 0, boosts = 0;
    uint64_t budget = 0, calls = 0;
};

struct MapSample {
    float x = 0, y = 0;
    uint32_t found = 0;
};

// The latest listing of an actor that ended with this verdict, and what it rests on.
// The other actor is the one whose boost or baseline set the fraction compared with, or
// for an overwritten listing the one that took its cell.
struct VerdictCase {
    double timeMs = 0;
    float health = 0; // the fraction read (the re-read, where the verdict rests on it)
    std::string other;
    uint32_t otherHandle = 0;
    double otherMs = 0;    // when the other set the fraction, or took the cell
    float otherHealth = 0; // the fraction compared with
};

// What became of one actor's listings, verdict by verdict.
struct ActorVerdicts {
    std::string name;
    uint32_t handle = 0, formId = 0;
    bool named = false; // the scenario's own actor, not a crowd's
    double firstListedMs = 0, lastListedMs = 0;
    std::array<uint64_t, VerdictCount> counts{};
    float outsideLow = 0, outsideHigh = 0; // the first reads outside the band
    std::array<VerdictCase, VerdictCount> latest{};
    uint64_t Listings() const {
        uint64_t n = 0;
        for (uint64_t c : counts)
            n += c;
        return n;
    }
};

struct MapActor {
    std::string name;
    uint32_t handle = 0;
    float x = 0, y = 0;
    bool player = false, listed = false, boosted = false;
    bool examined = false; // still in the roster when the examination came
    // The verdict of this pass on its last listing, when it has one.
    bool judged = false;
    Verdict verdict = Verdict::Overwritten;
    VerdictCase why;
};

struct SweepMap {
    bool present = false;
    uint64_t pass = 0;
    double timeMs = 0;
    float playerX = 0, playerY = 0;
    uint32_t playerHandle = 0;
    std::vector<MapSample> samples;
    // What the samples found: the player, no one within the search radius, or another
    // actor (of `othersFound` actors in all).
    uint64_t samplesOnPlayer = 0, samplesOnNoOne = 0, samplesOnOthers = 0, othersFound = 0;
    std::vector<MapActor> actors; // those within the map's square
    uint64_t actorsBeyond = 0;    // actors of the world outside it
};

// Where the player or a named actor walks during the run, as the scenario scripts it.
struct WalkedPath {
    std::string name;
    std::vector<Waypoint> points;
};

struct ActorTimeline {
    std::string name;
    uint32_t handle = 0, formId = 0;
    bool named = false;   // the player or a named actor of the scenario, not a crowd's
    int scenarioLine = 0; // a named actor's: where its table begins in the scenario
    std::vector<TimedValue> healthCurve; // a named actor's scripted health fraction
    bool healthLinear = false;
    float constantHealth = 1; // a crowd actor's
    SkillValues startSkills{};
    std::vector<std::pair<double, SkillValues>> skillSteps; // after each boost
    std::vector<Interval> listed;
    std::vector<std::pair<double, float>> healthReads; // first read of each pass, on change
    uint64_t boosts = 0, listings = 0;
};

struct Account {
    std::string scenarioPath, scenarioName, description;
    uint64_t passes = 0;
    double endMs = 0;
    double frameMs = 0;
    uint64_t calls = 0, strings = 0, waits = 0;
    uint64_t errorCount = 0;
    std::vector<std::string> errors; // the first few
    std::vector<NotificationRecord> notifications;
    std::vector<ToggleRecord> toggles;
    std::vector<NoteRecord> edits, keys;
    std::vector<BoostRecord> boosts;
    uint64_t boostsDropped = 0;        // boosts past the kept number (counted, not kept)
    uint64_t boostsWithoutWarning = 0; // kept or not
    uint64_t skillsChecked = 0, skillsWrong = 0;
    uint64_t notificationsWithoutDebug = 0;

    std::vector<PassKindStats> kinds;
    uint64_t passesMatching = 0;
    uint64_t mismatchCount = 0;
    std::vector<PassMismatch> mismatches; // the first few
    uint64_t maxCallsInPass = 0;
    std::vector<SweepBreakdown> sweeps; // the first sweep, and the costliest

    SweepMap map;
    std::vector<WalkedPath> paths; // the player's first, then the named actors'
    std::vector<Interval> combat, behaviourOff, sweeping;
    std::vector<ActorTimeline> actors; // the actors of interest, for the timeline
    uint64_t actorsNotShown = 0;
    uint64_t actorsInWorld = 0; // the player not counted

    // Every actor the sweep listed: the scenario's own first, in its order, then the
    // others by listings, most first; past the kept number only counted.
    std::vector<ActorVerdicts> listedActors;
    uint64_t listedActorsLeftOut = 0;
    std::array<uint64_t, VerdictCount> leftOutCounts{};

    // A replay of a trace: what the account cannot judge, named once; and whether the
    // trace recorded what made it (the scenario and the options), which the replay met.
    bool replay = false, replayUnbound = false;
    std::vector<std::string> notJudged;
    // A replayed trace that ended before the run did, there.
    bool traceEnded = false;
    double traceEndedAtMs = 0;
    uint64_t traceEndedPass = 0;

    bool strayIniWritten = false; // a Zarvok.ini appeared in the current directory
    // The run was cut short there (its note says how: "interrupted by Ctrl-C").
    bool interrupted = false;
    std::string interruptedHow;
    double interruptedAtMs = 0;
    uint64_t interruptedPass = 0;
    int32_t settingsStateAtEnd = 0;

    // The run's own measurements and files, added by the run once the account is done.
    uint64_t memoryAfterWarmUp = 0, memoryMax = 0, memoryEnd = 0, memorySamples = 0;
    uint64_t warmUpPasses = 0;
    std::string traceFile, reportFile, accountFile, gameFolder;
};

} // namespace sim
