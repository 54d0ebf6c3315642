/*
 * Builds the account of a run by folding its events in, one at a time and in the order they
 * happened. Calls, strings and waits gather in pass_, and a wait of zero length closes the pass:
 * JudgePass then judges it, and the verdict goes to the totals, the map and the tally of actors.
 * Boosts are followed across calls by boosts_ and recorded as soon as something shows that they
 * are over. The settings state, the hotkey, the held keys and the player's handle outlive a pass.
 * Finish comes once, after the last event, and completes what needs the whole run.
 */
#include "sim/account/RunAnalyzer.h"

#include "sim/account/PluginTexts.h"

#include <algorithm>

namespace sim {

namespace {

// These limits bound only the lists. The counters beside them go on, so the totals stay right when
// a list is full.
constexpr size_t KeptErrors = 20;
constexpr size_t KeptMismatches = 20;
// A boost past this limit still counts for the skills, the warnings, the timelines and its pass;
// only its record is dropped.
constexpr size_t KeptBoosts = 5000;
// Applies to the key notes and to the edits by hand separately.
constexpr size_t KeptNotes = 1000;
// Spans of passes that follow one another without a gap are one span.
constexpr double PassGapMs = 1e-6;

// The text for a state that was not saved counts as a toggle too, since it is shown in answer to
// the same key.
bool IsToggleText(const std::string& text) {
    return text == ActivatedText || text == InactivatedText || text == NotSavedText;
}

} // namespace

RunAnalyzer::RunAnalyzer() {
    // Tally finds a kind's statistics by using its enumeration value as an index, so PassKindNames
    // must keep the order of that enumeration.
    for (const char* name : PassKindNames) {
        account_.kinds.emplace_back();
        account_.kinds.back().name = name;
    }
}

void RunAnalyzer::OnRunBegins(const RunFacts& facts) {
    account_.scenarioPath = facts.scenarioPath;
    account_.scenarioName = facts.scenarioName;
    account_.description = facts.description;
    account_.frameMs = facts.frameMs;
    account_.combat = facts.combat;
    account_.replay = facts.replay;
    account_.replayUnbound = facts.replayUnbound;
    if (facts.replay)
        account_.notJudged = {
            "the toggles' texts, and the state that switches the behaviour on and off: a replay "
            "does not redo the plugin's writes to Zarvok.ini, so the behaviour counts as on "
            "where the trace shows it running",
            "the debugger output before each notification, which a replay does not redo",
            "the memory, which in a replay is the simulator's own, holding the whole trace, "
            "without the plugin"};
    std::sort(account_.combat.begin(), account_.combat.end(),
              [](const Interval& a, const Interval& b) { return a.startMs < b.startMs; });
}

void RunAnalyzer::Error(const std::string& text) {
    ++account_.errorCount;
    if (account_.errors.size() < KeptErrors)
        account_.errors.push_back(text);
}

void RunAnalyzer::OnEvent(const Event& e) {
    switch (e.kind) {
    case EventKind::RunBegins:
        // The facts are kept for the whole run because each EndPass needs the frame time and the
        // start of the real-time clock. Without them both count as 0.
        run_ = e.run;
        if (run_)
            OnRunBegins(*run_);
        return;
    case EventKind::ActorEnters:
        // Only a path of two points or more is worth drawing as one, and the crowd is left out.
        // The cast still learns of every actor that enters.
        if (e.actor && e.actor->role != ActorFacts::Role::Crowd && e.actor->path.size() > 1)
            account_.paths.push_back({e.actor->name.Whole(), e.actor->path});
        cast_.OnEvent(e);
        return;
    case EventKind::ActorMoves:
    case EventKind::HealthChanges:
        cast_.OnEvent(e);
        return;
    case EventKind::Note:
        OnNote(e);
        return;
    case EventKind::Call:
        // The pass must begin before the call is handled, so that the snapshot of key and state is
        // taken before the call can change anything.
        if (!pass_.begun)
            BeginPass();
        OnCall(e);
        return;
    case EventKind::Wait:
        ++account_.waits;
        OnWait(e);
        return;
    case EventKind::StringCreate:
        ++account_.strings;
        // Creating a string is activity of the plugin as well, so it can open a pass ahead of the
        // first call.
        if (!pass_.begun)
            BeginPass();
        return;
    case EventKind::Debug:
        // Debug texts wait here in their order until OnNotification matches them. They do not open
        // a pass.
        pass_.debugTexts.push_back(e.text);
        return;
    case EventKind::Error:
        Error(e.text);
        return;
    case EventKind::StringFree:
    case EventKind::Register:
    case EventKind::MessageBox:
        return;
    }
}

// Takes the snapshot that the rules judge the pass by. Notes do not begin a pass, so key and
// settings notes that come before the first activity are already included. A hotkey of 0 means
// that none is known yet, and the mask keeps the index within the 256 keys.
void RunAnalyzer::BeginPass() {
    pass_.begun = true;
    pass_.record.keyDownAtStart = hotkey_ != 0 && keys_[static_cast<size_t>(hotkey_ & 0xFF)];
    pass_.record.stateAtStart = state_;
    pass_.record.stateAtGate = state_;
}

// Does nothing when no boost is open, so it can be called wherever a boost might have ended.
void RunAnalyzer::CloseBoost() {
    if (std::optional<BoostRecord> boost = boosts_.Close())
        RecordBoost(std::move(*boost));
}

void RunAnalyzer::RecordBoost(BoostRecord boost) {
    for (const SkillChange& s : boost.skills) {
        ++account_.skillsChecked;
        if (!s.followsRule)
            ++account_.skillsWrong;
    }
    account_.boostsWithoutWarning += !boost.warned;
    // The timelines and the pass take what they need before the record is moved into the list,
    // which leaves it without its contents.
    timelines_.OnBoost(boost);
    pass_.boosted.push_back(boost.handle);
    if (account_.boosts.size() < KeptBoosts)
        account_.boosts.push_back(std::move(boost));
    else
        ++account_.boostsDropped;
}

void RunAnalyzer::OnCall(const Event& e) {
    ++account_.calls;
    PassRecord& p = pass_.record;
    ++p.calls;
    const ScriptFunction fn = e.function;
    // Any call but a toggle's notification comes after the state read of the gate.
    if (fn != ScriptFunction::Notification || e.text == WarningText)
        pass_.gatePassed = true;
    // A boost consists of forced values and then its warning, so any other call means that it is
    // over. It has to be closed before the switch, where the same call may hand boosts_ the first
    // read of the next actor.
    if (fn != ScriptFunction::ForceActorValue && fn != ScriptFunction::Notification)
        CloseBoost();
    switch (fn) {
    case ScriptFunction::GetPlayer:
        p.calledGetPlayer = true;
        // The first answer other than 0 is kept for the whole run.
        if (playerHandle_ == 0)
            playerHandle_ = e.result;
        break;
    case ScriptFunction::IsInCombat:
        // Only the low byte carries the boolean answer, so the upper bits are masked off.
        p.inCombatAnswer = (e.result & 0xFF) != 0;
        break;
    case ScriptFunction::GetCurrentRealTime:
        p.realTimes.push_back(BitsToFloat(e.result));
        break;
    case ScriptFunction::FindClosestActor:
        // The first sample of the pass sets the time of the sweep.
        if (p.found.empty())
            p.sweepMs = e.timeMs;
        p.found.push_back(e.result);
        map_.OnSample(BitsToFloat(e.cells[1]), BitsToFloat(e.cells[2]), e.result);
        break;
    case ScriptFunction::GetFormID:
        ++p.listings;
        pass_.listed.push_back(e.cells[0]);
        timelines_.OnListed(e.cells[0], e.timeMs);
        break;
    case ScriptFunction::GetActorValuePercentage: {
        const float h = BitsToFloat(e.result);
        p.healthReads.push_back(h);
        boosts_.OnHealthRead(e.cells[0], h);
        timelines_.OnHealthRead(e.cells[0], e.timeMs, h);
        break;
    }
    case ScriptFunction::GetActorValue:
        // Reads of values other than the known skills give a negative index and are ignored.
        if (const int i = SkillIndex(e.text); i >= 0)
            boosts_.OnSkillRead(e.cells[0], i, BitsToFloat(e.result));
        break;
    case ScriptFunction::ForceActorValue:
        // Forces on another actor close the boost before.
        if (std::optional<BoostRecord> closed = boosts_.OnForce(e, cast_))
            RecordBoost(std::move(*closed));
        break;
    case ScriptFunction::Notification:
        OnNotification(e);
        break;
    // These calls count towards the pass's budget, but nothing is kept of their answers.
    case ScriptFunction::GetPositionX:
    case ScriptFunction::GetPositionY:
    case ScriptFunction::GetPositionZ:
    case ScriptFunction::GetForm:
    case ScriptFunction::Unknown:
        break;
    }
}

void RunAnalyzer::OnNotification(const Event& e) {
    NotificationRecord n;
    n.timeMs = e.timeMs;
    n.pass = e.pass;
    n.text = e.text;
    // Only the oldest waiting debug text is compared, and a text that does not match stays in
    // place. After a debug text A, a notification B counts as lacking its text, and a later A in
    // the same pass still matches.
    if (!pass_.debugTexts.empty() && pass_.debugTexts.front() == e.text) {
        n.debugSeen = true;
        pass_.debugTexts.pop_front();
    } else
        ++account_.notificationsWithoutDebug;
    if (e.text == WarningText) {
        // The warning has to reach the open boost before that boost is closed, or it would be
        // recorded without one.
        n.actor = boosts_.OnWarning();
        CloseBoost();
    } else if (IsToggleText(e.text)) {
        pass_.record.toggleTexts.push_back(e.text);
        pass_.toggleShown = true;
        ToggleRecord t;
        t.timeMs = e.timeMs;
        t.pass = e.pass;
        t.text = e.text;
        // Provisional: the settings are read again after the toggle's write, and OnNote then puts
        // the new state here.
        t.stateAfter = state_;
        account_.toggles.push_back(t);
    }
    account_.notifications.push_back(n);
}

void RunAnalyzer::OnNote(const Event& e) {
    NoteRecord n{e.timeMs, e.pass, e.detail, e.text, static_cast<int32_t>(e.result), 0};
    if (e.detail == NoteTopic::Key) {
        n.virtualKey = e.virtualKey;
        keys_[e.virtualKey] = e.result != 0;
        if (account_.keys.size() < KeptNotes)
            account_.keys.push_back(n);
    } else if (e.detail == NoteTopic::Settings) {
        state_ = static_cast<int32_t>(e.result);
        PassRecord& p = pass_.record;
        // The state at the gate follows each read until the gate is passed. If the state is 0 at
        // the start and a toggle writes 1, the next read makes stateAtGate and stateAfterToggle 1,
        // while stateAtStart stays 0.
        if (!pass_.gatePassed)
            p.stateAtGate = state_;
        // The first read after a toggle's text is the one right after its write.
        if (pass_.toggleShown && !p.stateReadAfterToggle) {
            p.stateReadAfterToggle = true;
            p.stateAfterToggle = state_;
            // The pass is compared so that a read never changes the toggle of an earlier pass.
            if (!account_.toggles.empty() && account_.toggles.back().pass == e.pass)
                account_.toggles.back().stateAfter = state_;
        }
    } else if (e.detail == NoteTopic::Edit) {
        if (account_.edits.size() < KeptNotes)
            account_.edits.push_back(n);
    } else if (e.detail == NoteTopic::Hotkey)
        hotkey_ = static_cast<int32_t>(e.result);
    else if (e.detail == NoteTopic::StraySettings)
        account_.strayIniWritten = true;
    else if (e.detail == NoteTopic::Interrupt) {
        account_.interrupted = true;
        account_.interruptedHow = e.text;
        account_.interruptedAtMs = e.timeMs;
        account_.interruptedPass = e.pass;
    } else if (e.detail == NoteTopic::TraceEnded) {
        account_.traceEnded = true;
        account_.traceEndedAtMs = e.timeMs;
        account_.traceEndedPass = e.pass;
    }
}

void RunAnalyzer::OnWait(const Event& e) {
    CloseBoost();
    if (!pass_.begun)
        BeginPass();
    // For a wait, the event's handle field holds its length in milliseconds.
    const uint32_t ms = e.handle;
    // With the key down at the start, the first wait that is not zero belongs to the toggle and
    // leaves the gate open. Any later wait, or any wait without the key, shows that the gate was
    // passed.
    if (ms != 0 && pass_.record.keyDownAtStart && !pass_.toggleWaitSeen)
        pass_.toggleWaitSeen = true;
    else {
        pass_.gatePassed = true;
        // The wait before the examination, which comes once it is over.
        if (ms != 0)
            pass_.record.examinationMs = e.timeMs + ms;
    }
    if (ms != 0 && !pass_.record.found.empty())
        map_.OnSweepWait(cast_, playerHandle_);
    if (ms == 0)
        EndPass(e);
}

void RunAnalyzer::EndPass(const Event& wait) {
    const double frameMs = run_ ? run_->frameMs : 0;
    const double endMs = wait.timeMs + frameMs; // the pass ends once its wait is over
    const RuleWorld world{cast_, playerHandle_, run_ ? run_->realTimeStartSeconds : 0,
                          account_.combat, account_.replay};
    const PassVerdict verdict = JudgePass(pass_.record, model_, world);
    for (const ListingOutcome& o : verdict.outcomes)
        verdicts_.OnOutcome(o);
    // The expected text goes only to a toggle of this very pass; the last toggle in the list may
    // be older.
    if (verdict.expectedToggleText != nullptr && !account_.toggles.empty() &&
        account_.toggles.back().pass == wait.pass)
        account_.toggles.back().expectedText = verdict.expectedToggleText;
    // Tally and the map still read pass_, so both must run before it is reset below.
    Tally(verdict, wait);
    map_.EndPass(verdict.swept, wait.pass, pass_.record.startMs, playerHandle_, pass_.listed,
                 verdict.outcomes, pass_.boosted, cast_, account_.map);
    if (verdict.swept)
        AddInterval(account_.sweeping, pass_.record.startMs, endMs, PassGapMs);
    if (!verdict.behaviourOn)
        AddInterval(account_.behaviourOff, pass_.record.startMs, endMs, PassGapMs);
    ++account_.passes;
    account_.endMs = endMs;
    // The next pass starts exactly where this one ended, so the passes leave no gap. Debug texts
    // that no notification matched are dropped with the old pass.
    pass_ = Pass();
    pass_.record.startMs = endMs;
    boosts_.NewPass();
    timelines_.NewPass();
}

// The pass's calls against its budget, by kind of pass; the first and the costliest sweep.
void RunAnalyzer::Tally(const PassVerdict& v, const Event& wait) {
    const uint64_t calls = pass_.record.calls;
    PassKindStats& k = account_.kinds[static_cast<size_t>(v.kind)];
    ++k.passes;
    k.calls += calls;
    k.callsMin = std::min(k.callsMin, calls);
    k.callsMax = std::max(k.callsMax, calls);
    k.budgetMin = std::min(k.budgetMin, v.budget);
    k.budgetMax = std::max(k.budgetMax, v.budget);
    account_.maxCallsInPass = std::max(account_.maxCallsInPass, calls);
    // A pass matches when the rules found nothing to say against it. Equal numbers of calls and
    // budget are not enough if there is another reason.
    if (v.why.empty()) {
        ++k.matching;
        ++account_.passesMatching;
    } else {
        ++account_.mismatchCount;
        if (account_.mismatches.size() < KeptMismatches)
            account_.mismatches.push_back(
                {wait.pass, pass_.record.startMs, k.name, calls, v.budget, v.why});
    }
    if (!v.swept)
        return;
    SweepBreakdown sweep = v.sweep;
    sweep.pass = wait.pass;
    sweep.timeMs = pass_.record.startMs;
    sweep.toggle = v.toggleCalls;
    sweep.budget = v.budget;
    sweep.calls = calls;
    std::vector<SweepBreakdown>& sweeps = account_.sweeps;
    // Keeps the first sweep and, apart from it, the costliest one that exceeds it. Budgets of 500,
    // 480, 620, 620 and 700 leave 500 and 700: the second 620 replaces nothing, because only a
    // higher budget does.
    if (sweeps.empty())
        sweeps.push_back(sweep);
    else if (sweeps.size() == 1 && sweep.budget > sweeps[0].budget)
        sweeps.push_back(sweep);
    else if (sweeps.size() == 2 && sweep.budget > sweeps[1].budget)
        sweeps[1] = sweep;
}

Account RunAnalyzer::Finish() {
    // A run can end in the middle of a boost, with no later call or wait to close it. A pass still
    // under way is not judged and does not count among the passes.
    CloseBoost();
    account_.settingsStateAtEnd = state_;
    for (const Cast::Member& m : cast_.Members())
        account_.actorsInWorld += m.facts->role != ActorFacts::Role::Player;
    timelines_.Choose(playerHandle_, account_);
    verdicts_.Finish(cast_, account_);
    // Tally never lowered the minimum of a kind that had no pass, so it is set to 0 here instead
    // of keeping its starting value.
    for (PassKindStats& k : account_.kinds)
        if (k.passes == 0)
            k.callsMin = k.budgetMin = 0;
    return account_;
}

} // namespace sim
