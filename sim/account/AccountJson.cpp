/*
 * Turns a finished Account into one JSON document and writes it to a stream. WriteAccountJson
 * fills the top-level object key by key; the helpers before it each turn one list or record of the
 * account into a JSON value and keep no state between calls. Keys come out in the order they are
 * assigned, since the JSON type is the insertion-ordered one. Times are divided down to seconds,
 * and helpers map non-finite numbers to null. Broken rules and the exit code come from the
 * judgement functions and are not worked out here.
 */
#include "sim/account/AccountJson.h"

#include "sim/account/Judgement.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace sim {

namespace {

using Json = nlohmann::ordered_json;

// Seconds, as the account shows them; a number that is not finite becomes null.
Json SecondsOrNull(double ms) {
    // 1500 ms comes out as 1.5. The pass length "frame_ms" does not go through here and stays in
    // milliseconds.
    return std::isfinite(ms) ? Json(ms / 1000.0) : Json(nullptr);
}
// Widening to double keeps the float's exact value, so a float 0.1 prints as 0.10000000149011612
// and 0.25 as 0.25.
Json FloatOrNull(float v) {
    return std::isfinite(v) ? Json(double(v)) : Json(nullptr);
}

Json Intervals(const std::vector<Interval>& intervals) {
    // Starting from an explicit array makes an empty list print as []; a default-constructed Json
    // would print as null. The other list builders start the same way.
    Json list = Json::array();
    for (const Interval& i : intervals)
        list.push_back({{"start", SecondsOrNull(i.startMs)}, {"end", SecondsOrNull(i.endMs)}});
    return list;
}

Json Notifications(const Account& a) {
    Json notes = Json::array();
    for (const NotificationRecord& n : a.notifications) {
        Json item = {{"t", SecondsOrNull(n.timeMs)},
                     {"pass", n.pass},
                     {"text", n.text},
                     {"debug_output", n.debugSeen}};
        // The "actor" key is absent, not empty, when the notification names no actor. It has to be
        // added before the push, which stores a copy of the item.
        if (!n.actor.empty())
            item["actor"] = n.actor;
        notes.push_back(item);
    }
    return notes;
}

// Shown and expected text go out side by side with no verdict of their own, so a reader of the
// JSON compares the two.
Json Toggles(const Account& a) {
    Json toggles = Json::array();
    for (const ToggleRecord& t : a.toggles)
        toggles.push_back({{"t", SecondsOrNull(t.timeMs)},
                           {"pass", t.pass},
                           {"text", t.text},
                           {"expected_text", t.expectedText},
                           {"state_after", t.stateAfter}});
    return toggles;
}

Json Boosts(const Account& a) {
    Json boosts = Json::array();
    for (const BoostRecord& b : a.boosts) {
        Json skills = Json::array();
        // "rule" is the value the boost rule gives. Whether a single skill followed it is not
        // written; "rule_holds" speaks for the boost as a whole.
        for (const SkillChange& s : b.skills)
            skills.push_back({{"name", s.name},
                              {"before", FloatOrNull(s.before)},
                              {"after", FloatOrNull(s.after)},
                              {"rule", FloatOrNull(s.expected)}});
        // The form id is written as a plain number, so 0x14 reads 20 in the file.
        boosts.push_back({{"t", SecondsOrNull(b.timeMs)},
                          {"pass", b.pass},
                          {"actor", b.actor},
                          {"form_id", b.formId},
                          {"health", FloatOrNull(b.health)},
                          {"warned", b.warned},
                          {"rule_holds", b.ruleHolds},
                          {"skills", skills}});
    }
    return boosts;
}

Json VerdictCounts(const std::array<uint64_t, VerdictCount>& counts) {
    Json j = Json::object();
    // Verdicts with a count of 0 are written too, so each actor has the same set of keys.
    // VerdictTable is indexed by the verdict's number, so its rows must stay in the order of the
    // enum.
    for (int v = 0; v < VerdictCount; ++v)
        j[VerdictTable[v].key] = counts[static_cast<size_t>(v)];
    return j;
}

// Whether the verdict rests on a comparison with the last fraction: whose it was, when
// it was set and what it was.
bool Compares(Verdict v) {
    return v == Verdict::Boosted || v == Verdict::BoostedRereadOutsideBand ||
           v == Verdict::SameAsBaseline || v == Verdict::SameAsLastBoost;
}

// The latest case of each verdict the actor had: when, the fraction read, and whose
// fraction it was compared with (or who took its cell).
Json LatestCases(const ActorVerdicts& a) {
    Json latest = Json::object();
    for (int k = 0; k < VerdictCount; ++k) {
        const size_t v = static_cast<size_t>(k);
        // A verdict the actor never had holds only a default VerdictCase, whose zeros would read
        // as a real case at second 0.
        if (a.counts[v] == 0)
            continue;
        const Verdict verdict = static_cast<Verdict>(k);
        const VerdictCase& c = a.latest[v];
        // The double braces make an object with one member; single braces would make the array
        // ["t", 1.5].
        Json item = {{"t", SecondsOrNull(c.timeMs)}};
        if (verdict != Verdict::Overwritten)
            item["health"] = FloatOrNull(c.health);
        // The range comes from the actor's own record, not from the latest case, so it can be
        // wider than the one "health" beside it.
        if (verdict == Verdict::OutsideBand) {
            item["health_min"] = FloatOrNull(a.outsideLow);
            item["health_max"] = FloatOrNull(a.outsideHigh);
        }
        // An overwritten listing gets "of" and "of_t" for the actor that took its cell, but
        // neither "health" nor "of_health", as it rests on no fraction.
        if (Compares(verdict) || verdict == Verdict::Overwritten) {
            item["of"] = c.other;
            item["of_t"] = SecondsOrNull(c.otherMs);
        }
        if (Compares(verdict))
            item["of_health"] = FloatOrNull(c.otherHealth);
        latest[VerdictTable[k].key] = item;
    }
    return latest;
}

Json Actors(const Account& a) {
    Json actors = Json::array();
    // "listings" is the sum of the verdict counts: counts of 3 and 2 give 5.
    for (const ActorVerdicts& v : a.listedActors)
        actors.push_back({{"name", v.name},
                          {"form_id", v.formId},
                          {"listings", v.Listings()},
                          {"first_listed", SecondsOrNull(v.firstListedMs)},
                          {"last_listed", SecondsOrNull(v.lastListedMs)},
                          {"verdicts", VerdictCounts(v.counts)},
                          {"latest", LatestCases(v)}});
    return actors;
}

Json Budget(const Account& a) {
    Json kinds = Json::array();
    for (const PassKindStats& k : a.kinds)
        kinds.push_back({{"kind", k.name},
                         {"passes", k.passes},
                         {"equal", k.matching},
                         {"calls", k.calls},
                         {"calls_min", k.callsMin},
                         {"calls_max", k.callsMax},
                         {"budget_min", k.budgetMin},
                         {"budget_max", k.budgetMax}});
    Json sweeps = Json::array();
    for (const SweepBreakdown& s : a.sweeps)
        sweeps.push_back({{"pass", s.pass},
                          {"t", SecondsOrNull(s.timeMs)},
                          {"own", s.own},
                          {"toggle", s.toggle},
                          {"samples", s.samples},
                          {"not_player", s.notPlayer},
                          {"listings", s.listings},
                          {"examination", s.examination},
                          {"listed_actors", s.listedActors},
                          {"boosts", s.boosts},
                          {"budget", s.budget},
                          {"calls", s.calls}});
    // Only the kept mismatches are listed, so the list can be shorter than "passes_different",
    // which counts them all.
    Json mismatches = Json::array();
    for (const PassMismatch& m : a.mismatches)
        mismatches.push_back({{"pass", m.pass},
                              {"t", SecondsOrNull(m.timeMs)},
                              {"kind", m.kind},
                              {"calls", m.calls},
                              {"budget", m.budget},
                              {"why", m.why}});
    return {{"passes_equal", a.passesMatching},
            {"passes_different", a.mismatchCount},
            {"max_calls_in_a_pass", a.maxCallsInPass},
            {"kinds", kinds},
            {"sweeps", sweeps},
            {"differences", mismatches}};
}

} // namespace

void WriteAccountJson(const Account& a, std::ostream& out) {
    // Starts as null and becomes an object at the first keyed assignment. Moving an assignment
    // below moves its key in the file.
    Json j;
    j["scenario"] = {
        {"file", a.scenarioPath}, {"name", a.scenarioName}, {"description", a.description}};
    j["replay"] = a.replay;
    j["not_judged"] = a.notJudged;
    Json broken = Json::array();
    for (const BrokenRule& b : BrokenRules(a))
        broken.push_back({{"rule", b.key}, {"count", b.count}, {"of", b.of}, {"text", b.text}});
    // True exactly when "rules_broken" is an empty list, so the two cannot disagree.
    j["rules_kept"] = broken.empty();
    j["rules_broken"] = broken;
    j["exit_code"] = JudgedExitCode(a);
    // Only a replay says whether its trace recorded what made it.
    if (a.replay)
        j["replay_bound"] = !a.replayUnbound;
    // Only an interrupted run's account says so, and where.
    if (a.interrupted) {
        j["interrupted"] = true;
        j["interrupted_at"] = {{"t", SecondsOrNull(a.interruptedAtMs)},
                               {"pass", a.interruptedPass},
                               {"text", a.interruptedHow}};
    }
    // Only a replay whose trace ended first says so, and where.
    if (a.traceEnded)
        j["trace_ended_at"] = {{"t", SecondsOrNull(a.traceEndedAtMs)}, {"pass", a.traceEndedPass}};
    j["passes"] = a.passes;
    j["seconds"] = SecondsOrNull(a.endMs);
    j["frame_ms"] = a.frameMs;
    j["game_calls"] = a.calls;
    j["host_strings"] = a.strings;
    j["engine_errors"] = a.errorCount;
    j["errors"] = a.errors;
    j["notifications"] = Notifications(a);
    // What a replay cannot judge stays out, as null.
    j["notifications_without_debug_output"] =
        a.replay ? Json(nullptr) : Json(a.notificationsWithoutDebug);
    j["toggles"] = Toggles(a);
    // For an edit, the note's value is the settings state after it; the key notes below leave
    // their value out.
    Json edits = Json::array();
    for (const NoteRecord& e : a.edits)
        edits.push_back({{"t", SecondsOrNull(e.timeMs)},
                         {"pass", e.pass},
                         {"text", e.text},
                         {"state_after", e.value}});
    j["edits"] = edits;
    Json keys = Json::array();
    for (const NoteRecord& k : a.keys)
        keys.push_back({{"t", SecondsOrNull(k.timeMs)}, {"pass", k.pass}, {"text", k.text}});
    j["keys"] = keys;
    j["boosts"] = Boosts(a);
    j["actors"] = Actors(a);
    // Totals the actors past the kept number, so their listings can be added to those of the
    // listed actors.
    uint64_t leftOutListings = 0;
    for (uint64_t c : a.leftOutCounts)
        leftOutListings += c;
    j["actors_left_out"] = {{"count", a.listedActorsLeftOut},
                            {"listings", leftOutListings},
                            {"verdicts", VerdictCounts(a.leftOutCounts)}};
    j["boosts_not_listed"] = a.boostsDropped;
    j["boosts_without_warning"] = a.boostsWithoutWarning;
    j["skills_checked"] = a.skillsChecked;
    j["skills_against_rule"] = a.skillsWrong;
    j["budget"] = Budget(a);
    j["combat"] = Intervals(a.combat);
    j["behaviour_off"] = Intervals(a.behaviourOff);
    j["sweeping"] = Intervals(a.sweeping);
    j["stray_settings_file"] = a.strayIniWritten;
    // Null keeps a replay's default 0 from reading as a stored state of off.
    j["settings_state_at_end"] = a.replay ? Json(nullptr) : Json(a.settingsStateAtEnd);
    j["memory"] = a.replay ? Json(nullptr)
                           : Json({{"samples", a.memorySamples},
                                   {"warm_up_passes", a.warmUpPasses},
                                   {"after_warm_up", a.memoryAfterWarmUp},
                                   {"max", a.memoryMax},
                                   {"end", a.memoryEnd}});
    // The run sets these names and the memory figures once the account is done, so the JSON must
    // be written after that or they hold their defaults.
    j["files"] = {{"trace", a.traceFile}, {"report", a.reportFile}, {"game_folder", a.gameFolder}};
    // Indents by one space and leaves non-ASCII text as UTF-8. With the replace handler, invalid
    // UTF-8 in a name or text becomes U+FFFD; the default handler would throw and no account would
    // be written.
    out << j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

} // namespace sim
