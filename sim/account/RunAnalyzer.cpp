#include "sim/account/RunAnalyzer.h"
#include "sim/account/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_map>

namespace sim {

const char* const ActivatedText = "Zarvok Mod Activated!";
const char* const InactivatedText = "Zarvok Mod Inactivated!";
const char* const WarningText = "Be Careful!";
const char* const NotSavedText = "Zarvok Mod state not saved!";

float BoostedSkill(float value, float health) {
    float raised = static_cast<float>((1.0 - double(health)) * 20.0 + double(value));
    if (raised > 160.0f)
        raised = 160.0f;
    return raised;
}

namespace {

constexpr size_t KeptErrors = 20;
constexpr size_t KeptMismatches = 20;
constexpr size_t KeptBoosts = 5000;
constexpr size_t TimelineActors = 8;
constexpr double MapHalfSize = 4200; // the map shows the player's square of 2 x 4200 units
constexpr int SamplesPerSweep = 180;
constexpr int RosterCells = 50;

enum class Fn {
    Other,
    GetPlayer,
    IsInCombat,
    RealTime,
    Position,
    FindClosest,
    GetForm,
    GetFormId,
    GetValue,
    GetPercentage,
    ForceValue,
    Notification,
};

Fn FunctionOf(const Event& e) {
    const std::string& c = e.className;
    const std::string& f = e.functionName;
    if (c == "Game") {
        if (f == "FindClosestActor")
            return Fn::FindClosest;
        if (f == "GetForm")
            return Fn::GetForm;
        if (f == "GetPlayer")
            return Fn::GetPlayer;
    } else if (c == "ObjectReference") {
        if (f == "GetPositionX" || f == "GetPositionY" || f == "GetPositionZ")
            return Fn::Position;
    } else if (c == "Actor") {
        if (f == "GetActorValue")
            return Fn::GetValue;
        if (f == "ForceActorValue")
            return Fn::ForceValue;
        if (f == "GetActorValuePercentage")
            return Fn::GetPercentage;
        if (f == "IsInCombat")
            return Fn::IsInCombat;
    } else if (c == "Form") {
        if (f == "GetFormID")
            return Fn::GetFormId;
    } else if (c == "Utility") {
        if (f == "GetCurrentRealTime")
            return Fn::RealTime;
    } else if (c == "Debug") {
        if (f == "Notification")
            return Fn::Notification;
    }
    return Fn::Other;
}

bool InBand(float health) {
    return double(health) > 0.05 && double(health) < 0.35;
}

const char* const KindNames[] = {"behaviour off", "out of combat", "in combat, window opens",
                                 "in combat, sweeping", "in combat, window closed"};

// Adds the span, joined to the last one when it begins no more than `gapMs` after it.
void Extend(std::vector<Interval>& intervals, double startMs, double endMs, double gapMs = 1e-6) {
    if (!intervals.empty() && startMs - intervals.back().endMs <= gapMs)
        intervals.back().endMs = endMs;
    else
        intervals.push_back({startMs, endMs});
}

} // namespace

struct RunAnalyzer::Impl {
    const Scenario& scenario;
    const World& world;
    Account account;
    uint32_t playerHandle = 0;

    // --- The plugin as its rules say it behaves ---------------------------------
    int32_t state = 0; // the settings file's state, as last read
    bool needCombatStart = true, sweepEnabled = true;
    float combatStartTime = 0;
    uint32_t rosterCursor = 1;
    bool needHealthBaseline = true;
    float lastHealthPct = 0;
    int32_t hotkey = 0;           // the key the plugin polls, read once at its start
    std::array<bool, 256> keys{}; // keys held down now

    // --- This pass --------------------------------------------------------------
    struct Pass {
        double startMs = 0;
        bool begun = false; // a first event other than a note has come
        bool keyDownAtStart = false;
        int32_t stateAtStart = 0; // what a press finds in the settings file
        bool step3Passed = false;
        bool toggleWaitSeen = false;
        int32_t stateAtStep3 = 0;
        bool calledGetPlayer = false;
        int inCombatAnswer = -1;
        uint64_t calls = 0;
        std::vector<float> realTimes;
        std::vector<uint32_t> found;
        std::vector<MapSample> samples;
        std::vector<uint32_t> listed;
        std::deque<float> healthReads;
        std::vector<std::string> toggleTexts;
        std::deque<std::string> debugTexts;
        // Boost tracking: skill reads and the latest health read per actor.
        std::unordered_map<uint32_t, std::array<float, 11>> skillReads;
        std::unordered_map<uint32_t, float> lastHealth;
        std::unordered_map<uint32_t, bool> healthSeen;
        bool boostOpen = false;
        BoostRecord openBoost;
        std::vector<uint32_t> boosted;
        std::vector<uint32_t> examined; // the roster the examination found, by the rules
        bool snapshotTaken = false;
        std::vector<MapActor> snapshot;
        uint64_t snapshotBeyond = 0;
        float playerX = 0, playerY = 0;
    } pass;

    std::map<uint32_t, ActorTimeline> timelines;      // by handle: actors listed or boosted
    std::map<uint32_t, const ScenarioActor*> entries; // named actors by form id
    int mapPriority = 0;
    std::string lastKindForSweep;

    Impl(const Scenario& s, const World& w) : scenario(s), world(w) {
        account.scenarioPath = s.path;
        account.scenarioName = s.name;
        account.description = s.description;
        account.frameMs = s.frameMs;
        for (const ScenarioActor& a : s.actors)
            entries[a.formId] = &a;
        entries[s.player.formId] = &s.player;
        for (const CombatPeriod& p : s.combat)
            account.combat.push_back({p.startMs, p.endMs});
        std::sort(account.combat.begin(), account.combat.end(),
                  [](const Interval& a, const Interval& b) { return a.startMs < b.startMs; });
        for (const char* name : KindNames) {
            account.kinds.emplace_back();
            account.kinds.back().name = name;
        }
    }

    void Error(const std::string& text) {
        ++account.errorCount;
        if (account.errors.size() < KeptErrors)
            account.errors.push_back(text);
    }

    std::string ActorName(uint32_t handle) const {
        const SimActor* a = world.FindByHandle(handle);
        return a ? a->name : handle == 0 ? "nobody" : "unknown actor " + std::to_string(handle);
    }

    uint32_t FormOf(uint32_t formId) const { // what Game.GetForm answers
        if (formId == 0)
            return 0;
        const SimActor* a = world.FindByFormId(formId);
        return a ? a->handle : 0;
    }

    uint32_t FormIdOf(uint32_t handle) const { // what Form.GetFormID answers
        const SimActor* a = world.FindByHandle(handle);
        return a ? a->formId : 0;
    }

    ActorTimeline& Timeline(uint32_t handle) {
        auto it = timelines.find(handle);
        if (it != timelines.end())
            return it->second;
        ActorTimeline& t = timelines[handle];
        t.handle = handle;
        const SimActor* a = world.FindByHandle(handle);
        t.name = a ? a->name : ActorName(handle);
        t.formId = a ? a->formId : 0;
        auto entry = entries.find(t.formId);
        t.entry = entry == entries.end() ? nullptr : entry->second;
        std::vector<std::pair<std::string, float>> skills;
        if (t.entry != nullptr)
            skills = t.entry->skills;
        else
            for (const Crowd& c : scenario.crowds)
                if (t.formId >= c.firstFormId && t.formId - c.firstFormId < c.count) {
                    skills = c.skills;
                    if (a != nullptr)
                        t.constantHealth = a->health;
                }
        for (const auto& [name, value] : skills) {
            const int i = SkillIndex(name);
            if (i >= 0)
                t.startSkills[static_cast<size_t>(i)] = value;
        }
        return t;
    }

    void BeginPass() {
        pass.begun = true;
        pass.keyDownAtStart = hotkey != 0 && keys[static_cast<size_t>(hotkey & 0xFF)];
        pass.stateAtStart = state;
        pass.stateAtStep3 = state;
    }

    void CloseBoost() {
        if (!pass.boostOpen)
            return;
        pass.boostOpen = false;
        BoostRecord& b = pass.openBoost;
        for (SkillChange& s : b.skills) {
            s.expected = BoostedSkill(s.before, b.health);
            ++account.skillsChecked;
            const bool same =
                s.after == s.expected || (std::isnan(s.after) && std::isnan(s.expected));
            if (!same) {
                ++account.skillsWrong;
                b.ruleHolds = false;
            }
        }
        if (b.skills.size() != 11)
            b.ruleHolds = false;
        ActorTimeline& t = Timeline(b.handle);
        ++t.boosts;
        std::array<float, 11> values =
            t.skillSteps.empty() ? t.startSkills : t.skillSteps.back().second;
        for (const SkillChange& s : b.skills) {
            const int i = SkillIndex(s.name);
            if (i >= 0)
                values[static_cast<size_t>(i)] = s.after;
        }
        t.skillSteps.emplace_back(b.timeMs, values);
        pass.boosted.push_back(b.handle);
        if (account.boosts.size() < KeptBoosts)
            account.boosts.push_back(b);
        else
            ++account.boostsDropped;
    }

    void OnCall(const Event& e) {
        ++account.calls;
        ++pass.calls;
        const Fn fn = FunctionOf(e);
        if (fn != Fn::Notification || e.text == WarningText)
            pass.step3Passed = true;
        if (fn != Fn::ForceValue && fn != Fn::Notification)
            CloseBoost();
        switch (fn) {
        case Fn::GetPlayer:
            pass.calledGetPlayer = true;
            if (playerHandle == 0)
                playerHandle = e.result;
            break;
        case Fn::IsInCombat:
            pass.inCombatAnswer = (e.result & 0xFF) != 0;
            break;
        case Fn::RealTime:
            pass.realTimes.push_back(BitsToFloat(e.result));
            break;
        case Fn::FindClosest:
            pass.found.push_back(e.result);
            if (mapPriority < 3)
                pass.samples.push_back(
                    {BitsToFloat(e.cells[1]), BitsToFloat(e.cells[2]), e.result});
            break;
        case Fn::GetFormId: {
            pass.listed.push_back(e.cells[0]);
            ActorTimeline& t = Timeline(e.cells[0]);
            ++t.listings;
            Extend(t.listed, e.timeMs, e.timeMs + 500, 200);
            break;
        }
        case Fn::GetPercentage: {
            const float h = BitsToFloat(e.result);
            pass.healthReads.push_back(h);
            pass.lastHealth[e.cells[0]] = h;
            if (!pass.healthSeen[e.cells[0]]) {
                pass.healthSeen[e.cells[0]] = true;
                ActorTimeline& t = Timeline(e.cells[0]);
                if (t.healthReads.empty() || !(t.healthReads.back().second == h))
                    t.healthReads.emplace_back(e.timeMs, h);
            }
            break;
        }
        case Fn::GetValue: {
            const int i = SkillIndex(e.text);
            if (i >= 0) {
                auto& reads = pass.skillReads[e.cells[0]];
                reads[static_cast<size_t>(i)] = BitsToFloat(e.result);
            }
            break;
        }
        case Fn::ForceValue: {
            if (pass.boostOpen && pass.openBoost.handle != e.cells[0])
                CloseBoost();
            if (!pass.boostOpen) {
                pass.boostOpen = true;
                pass.openBoost = BoostRecord();
                pass.openBoost.timeMs = e.timeMs;
                pass.openBoost.pass = e.pass;
                pass.openBoost.handle = e.cells[0];
                pass.openBoost.actor = ActorName(e.cells[0]);
                pass.openBoost.formId = FormIdOf(e.cells[0]);
                auto h = pass.lastHealth.find(e.cells[0]);
                pass.openBoost.health = h == pass.lastHealth.end() ? NAN : h->second;
            }
            SkillChange s;
            s.name = ToLower(e.text);
            const int i = SkillIndex(e.text);
            auto reads = pass.skillReads.find(e.cells[0]);
            s.before = i >= 0 && reads != pass.skillReads.end()
                           ? reads->second[static_cast<size_t>(i)]
                           : NAN;
            s.after = BitsToFloat(e.cells[2]);
            pass.openBoost.skills.push_back(s);
            break;
        }
        case Fn::Notification: {
            NotificationRecord n;
            n.timeMs = e.timeMs;
            n.pass = e.pass;
            n.text = e.text;
            if (!pass.debugTexts.empty() && pass.debugTexts.front() == e.text) {
                n.debugSeen = true;
                pass.debugTexts.pop_front();
            } else
                ++account.notificationsWithoutDebug;
            if (e.text == WarningText) {
                if (pass.boostOpen) {
                    pass.openBoost.warned = true;
                    n.actor = pass.openBoost.actor;
                }
                CloseBoost();
            } else if (e.text == ActivatedText || e.text == InactivatedText ||
                       e.text == NotSavedText) {
                pass.toggleTexts.push_back(e.text);
                ToggleRecord t;
                t.timeMs = e.timeMs;
                t.pass = e.pass;
                t.text = e.text;
                t.stateAfter = state;
                account.toggles.push_back(t);
            }
            account.notifications.push_back(n);
            break;
        }
        case Fn::Position:
        case Fn::GetForm:
        case Fn::Other:
            break;
        }
    }

    void TakeSnapshot() {
        pass.snapshotTaken = true;
        pass.snapshot.clear();
        pass.snapshotBeyond = 0;
        const SimActor* player = world.FindByHandle(playerHandle);
        if (player == nullptr && !world.Actors().empty())
            player = &world.Actors().front();
        if (player == nullptr)
            return;
        pass.playerX = player->position.x;
        pass.playerY = player->position.y;
        for (const SimActor& a : world.Actors()) {
            if (std::fabs(double(a.position.x) - pass.playerX) <= MapHalfSize &&
                std::fabs(double(a.position.y) - pass.playerY) <= MapHalfSize) {
                MapActor m;
                m.name = a.name;
                m.handle = a.handle;
                m.x = a.position.x;
                m.y = a.position.y;
                m.player = &a == player;
                pass.snapshot.push_back(m);
            } else
                ++pass.snapshotBeyond;
        }
    }

    void OnWait(const Event& e) {
        CloseBoost();
        if (!pass.begun)
            BeginPass();
        const uint32_t ms = e.handle;
        if (ms != 0 && pass.keyDownAtStart && !pass.toggleWaitSeen)
            pass.toggleWaitSeen = true; // the toggle's wait comes before the state read
        else
            pass.step3Passed = true;
        if (ms != 0 && !pass.found.empty() && !pass.snapshotTaken && mapPriority < 3)
            TakeSnapshot(); // the world as it stood during the sweep, before time moves
        if (ms == 0)
            EndPass(e);
    }

    void OnNote(const Event& e) {
        NoteRecord n{e.timeMs, e.pass, e.detail, e.text, static_cast<int32_t>(e.result)};
        if (e.detail == "key") {
            const size_t vk =
                static_cast<size_t>(std::strtoul(e.text.c_str() + 4, nullptr, 16) & 0xFF);
            keys[vk] = e.result != 0;
            if (account.keys.size() < 1000)
                account.keys.push_back(n);
        } else if (e.detail == "settings") {
            state = static_cast<int32_t>(e.result);
            if (!pass.step3Passed)
                pass.stateAtStep3 = state;
            if (!account.toggles.empty() && account.toggles.back().pass == e.pass)
                account.toggles.back().stateAfter = state;
        } else if (e.detail == "edit") {
            if (account.edits.size() < 1000)
                account.edits.push_back(n);
        } else if (e.detail == "hotkey")
            hotkey = static_cast<int32_t>(e.result);
        else if (e.detail == "stray-settings")
            account.strayIniWritten = true;
    }

    void OnEvent(const Event& e) {
        switch (e.kind) {
        case EventKind::Note:
            OnNote(e);
            return;
        case EventKind::Call:
            if (!pass.begun)
                BeginPass();
            OnCall(e);
            return;
        case EventKind::Wait:
            ++account.waits;
            OnWait(e);
            return;
        case EventKind::StringCreate:
            ++account.strings;
            break;
        case EventKind::Debug:
            pass.debugTexts.push_back(e.text);
            break;
        case EventKind::Error:
            Error(e.text);
            break;
        case EventKind::StringFree:
        case EventKind::Register:
        case EventKind::MessageBox:
        case EventKind::RunBegins:
        case EventKind::ActorEnters:
        case EventKind::ActorMoves:
        case EventKind::HealthChanges:
            break;
        }
        if (e.kind == EventKind::StringCreate && !pass.begun)
            BeginPass();
    }

    // --- The budget of one pass ---------------------------------------------------
    void EndPass(const Event& wait) {
        Pass& p = pass;
        const double endMs = wait.timeMs + world.frameMs; // the pass ends once its wait is over
        uint64_t budget = 0;
        std::string why;
        auto note = [&why](const std::string& text) {
            if (why.empty())
                why = text;
        };

        // The toggle: a press switches what the settings file holds at that moment (0 to 1,
        // anything else to 0), and then tells whether the new state was stored.
        uint64_t toggleCalls = 0;
        if (p.keyDownAtStart) {
            const int32_t wanted = p.stateAtStart == 0 ? 1 : 0;
            const char* expected = p.stateAtStep3 != wanted ? NotSavedText
                                   : wanted == 0            ? ActivatedText
                                                            : InactivatedText;
            toggleCalls = 1;
            if (p.toggleTexts.size() != 1 || p.toggleTexts.front() != expected)
                note(std::string("the key was down, so the pass should show \"") + expected + "\"");
            if (!account.toggles.empty() && account.toggles.back().pass == wait.pass)
                account.toggles.back().expectedText = expected;
        } else if (!p.toggleTexts.empty())
            note("a toggle although the key was up");
        budget += toggleCalls;

        const bool on = p.stateAtStep3 == 0;
        if (on != p.calledGetPlayer)
            note(on ? "the state read 0, but the behaviour did not run"
                    : "the behaviour ran although the state read " +
                          std::to_string(p.stateAtStep3));

        int kind = 0;
        SweepBreakdown sweep;
        bool swept = false;
        if (on) {
            budget += 2;
            const bool inCombat =
                p.inCombatAnswer >= 0 ? p.inCombatAnswer != 0 : scenario.InCombat(p.startMs);
            if (!inCombat) {
                sweepEnabled = needCombatStart = true;
                kind = 1;
            } else {
                size_t timeRead = 0;
                auto realTime = [&]() {
                    if (timeRead < p.realTimes.size())
                        return p.realTimes[timeRead++];
                    ++timeRead;
                    return static_cast<float>(world.realTimeOffsetSeconds + p.startMs / 1000.0);
                };
                const bool opening = needCombatStart;
                if (needCombatStart) {
                    combatStartTime = realTime();
                    needCombatStart = false;
                    ++budget;
                }
                const float now = realTime();
                ++budget;
                if (double(now) - double(combatStartTime) > 45.0) {
                    combatStartTime = now;
                    sweepEnabled = false;
                }
                sweep.own = budget - toggleCalls;
                kind = opening ? 2 : sweepEnabled ? 3 : 4;
                // The roster this pass builds.
                std::array<uint32_t, RosterCells> roster{};
                if (sweepEnabled) {
                    swept = true;
                    if (p.found.size() != SamplesPerSweep)
                        note("the sweep asked for " + std::to_string(p.found.size()) +
                             " points, not 180");
                    for (int k = 0; k < SamplesPerSweep; ++k) {
                        ++sweep.samples;
                        const uint32_t found = static_cast<size_t>(k) < p.found.size()
                                                   ? p.found[static_cast<size_t>(k)]
                                                   : playerHandle;
                        if (found == playerHandle)
                            continue;
                        ++sweep.notPlayer;
                        bool listed = false;
                        for (int i = 1; i < RosterCells; ++i)
                            if (FormOf(roster[static_cast<size_t>(i)]) == found)
                                listed = true;
                        if (!listed) {
                            if (rosterCursor > 49)
                                rosterCursor = 1;
                            roster[rosterCursor] = FormIdOf(found);
                            ++rosterCursor;
                            ++sweep.listings;
                        }
                    }
                    budget += 4 * sweep.samples + 49 * sweep.notPlayer + sweep.listings;
                    if (p.listed.size() != sweep.listings)
                        note("the sweep listed " + std::to_string(p.listed.size()) +
                             " actors, where the roster rule lists " +
                             std::to_string(sweep.listings));
                }
                // The examination, after the 500 ms wait.
                uint64_t exam = 0;
                size_t read = 0;
                auto health = [&](uint32_t formId) {
                    if (read < p.healthReads.size())
                        return p.healthReads[read++];
                    ++read;
                    const SimActor* a = world.FindByFormId(formId);
                    return a ? a->health : 0.0f;
                };
                for (int i = 0; i < RosterCells; ++i) {
                    const uint32_t id = roster[static_cast<size_t>(i)];
                    if (id == 0)
                        continue;
                    ++sweep.listedActors;
                    exam += 2;
                    float cur = health(id);
                    if (!InBand(cur))
                        continue;
                    if (needHealthBaseline) {
                        lastHealthPct = health(id);
                        needHealthBaseline = false;
                        ++exam;
                    }
                    cur = health(id);
                    ++exam;
                    if (cur == lastHealthPct)
                        continue;
                    exam += 11 + 11 + 1;
                    ++sweep.boosts;
                    lastHealthPct = cur;
                }
                sweep.examination = exam;
                for (uint32_t id : roster)
                    if (id != 0)
                        p.examined.push_back(FormOf(id));
                budget += exam;
                if (read != p.healthReads.size())
                    note("the examination read health " + std::to_string(p.healthReads.size()) +
                         " times, where the boost rule reads it " + std::to_string(read) +
                         " times");
            }
        } else
            kind = 0;

        const uint64_t calls = p.calls;
        if (calls != budget)
            note("the pass made " + std::to_string(calls) + " game calls");
        PassKindStats& k = account.kinds[static_cast<size_t>(kind)];
        ++k.passes;
        k.calls += calls;
        k.callsMin = std::min(k.callsMin, calls);
        k.callsMax = std::max(k.callsMax, calls);
        k.budgetMin = std::min(k.budgetMin, budget);
        k.budgetMax = std::max(k.budgetMax, budget);
        account.maxCallsInPass = std::max(account.maxCallsInPass, calls);
        if (why.empty()) {
            ++k.matching;
            ++account.passesMatching;
        } else {
            ++account.mismatchCount;
            if (account.mismatches.size() < KeptMismatches)
                account.mismatches.push_back({wait.pass, p.startMs, k.name, calls, budget, why});
        }

        if (swept) {
            sweep.pass = wait.pass;
            sweep.timeMs = p.startMs;
            sweep.toggle = toggleCalls;
            sweep.budget = budget;
            sweep.calls = calls;
            if (account.sweeps.empty())
                account.sweeps.push_back(sweep);
            else if (account.sweeps.size() == 1 && sweep.budget > account.sweeps[0].budget)
                account.sweeps.push_back(sweep);
            else if (account.sweeps.size() == 2 && sweep.budget > account.sweeps[1].budget)
                account.sweeps[1] = sweep;
            Extend(account.sweeping, p.startMs, endMs);
            // The map: the first sweep that boosted, else the first that listed, else the first.
            const int priority = !p.boosted.empty() ? 3 : !p.listed.empty() ? 2 : 1;
            if (priority > mapPriority && p.snapshotTaken) {
                mapPriority = priority;
                SweepMap& m = account.map;
                m.present = true;
                m.pass = wait.pass;
                m.timeMs = p.startMs;
                m.playerX = p.playerX;
                m.playerY = p.playerY;
                m.playerHandle = playerHandle;
                m.samples = p.samples;
                m.actors = p.snapshot;
                m.actorsBeyond = p.snapshotBeyond;
                std::set<uint32_t> listed(p.listed.begin(), p.listed.end());
                std::set<uint32_t> boosted(p.boosted.begin(), p.boosted.end());
                std::set<uint32_t> examined(p.examined.begin(), p.examined.end());
                for (MapActor& a : m.actors) {
                    a.listed = listed.count(a.handle) != 0;
                    a.examined = examined.count(a.handle) != 0;
                    a.boosted = boosted.count(a.handle) != 0;
                }
            }
        }
        if (!on)
            Extend(account.behaviourOff, p.startMs, endMs);

        ++account.passes;
        account.endMs = endMs;
        pass = Pass();
        pass.startMs = endMs;
    }
};

RunAnalyzer::RunAnalyzer(const Scenario& scenario, const World& world)
    : impl_(std::make_unique<Impl>(scenario, world)) {}

RunAnalyzer::~RunAnalyzer() = default;

void RunAnalyzer::OnEvent(const Event& event) {
    impl_->OnEvent(event);
}

Account RunAnalyzer::Finish() {
    Impl& m = *impl_;
    m.CloseBoost();
    Account& a = m.account;
    a.settingsStateAtEnd = m.state;
    a.actorsInWorld = m.world.Actors().size();
    // The actors for the timeline: the boosted first, then the listed, most listings first;
    // with room left, the named actors that never were listed.
    std::vector<const ActorTimeline*> order;
    for (const auto& [handle, t] : m.timelines)
        if (handle != m.playerHandle)
            order.push_back(&t);
    std::stable_sort(order.begin(), order.end(),
                     [](const ActorTimeline* x, const ActorTimeline* y) {
                         if ((x->boosts > 0) != (y->boosts > 0))
                             return x->boosts > 0;
                         if ((x->entry != nullptr) != (y->entry != nullptr))
                             return x->entry != nullptr;
                         return x->listings > y->listings;
                     });
    for (const ActorTimeline* t : order) {
        if (a.actors.size() < TimelineActors)
            a.actors.push_back(*t);
        else
            ++a.actorsNotShown;
    }
    for (const ScenarioActor& entry : m.scenario.actors) {
        const SimActor* actor = m.world.FindByFormId(entry.formId);
        if (actor == nullptr || m.timelines.count(actor->handle))
            continue;
        if (a.actors.size() < TimelineActors) {
            ActorTimeline& t = m.Timeline(actor->handle);
            a.actors.push_back(t);
        } else
            ++a.actorsNotShown;
    }
    // Time order for display: by first appearance in the scenario where named.
    std::stable_sort(a.actors.begin(), a.actors.end(),
                     [](const ActorTimeline& x, const ActorTimeline& y) {
                         const int lx = x.entry ? x.entry->line : 1 << 30,
                                   ly = y.entry ? y.entry->line : 1 << 30;
                         return lx < ly;
                     });
    for (PassKindStats& k : a.kinds)
        if (k.passes == 0)
            k.callsMin = k.budgetMin = 0;
    return a;
}

// --- The account as text -----------------------------------------------------------

namespace {

std::string Seconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", ms / 1000.0);
    return text;
}

std::string Range(uint64_t lo, uint64_t hi) {
    return lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
}

} // namespace

void PrintAccount(const Account& a, std::ostream& out) {
    char line[512];
    out << "Zarvok simulator: " << (a.scenarioName.empty() ? a.scenarioPath : a.scenarioName)
        << "\n";
    if (!a.description.empty())
        out << "  " << a.description << "\n";
    std::snprintf(line, sizeof line,
                  "  %s simulated in %s passes (frame %.3f ms); %s game calls, %s host strings\n",
                  Seconds(a.endMs).c_str(), Thousands(a.passes).c_str(), a.frameMs,
                  Thousands(a.calls).c_str(), Thousands(a.strings).c_str());
    out << line;

    out << "\nNotifications (" << a.notifications.size() << ")\n";
    // Runs of more than four warnings in a row show their first two and a summary.
    auto printNote = [&](const NotificationRecord& n) {
        std::snprintf(line, sizeof line, "  %10s  pass %6llu  %-24s%s%s\n",
                      Seconds(n.timeMs).c_str(), static_cast<unsigned long long>(n.pass),
                      n.text.c_str(), n.actor.empty() ? "" : "after boosting ", n.actor.c_str());
        out << line;
    };
    for (size_t i = 0; i < a.notifications.size();) {
        size_t run = i;
        while (run < a.notifications.size() && a.notifications[run].text == WarningText)
            ++run;
        if (run - i > 4) {
            printNote(a.notifications[i]);
            printNote(a.notifications[i + 1]);
            std::set<std::string> actors;
            for (size_t k = i + 2; k < run; ++k)
                actors.insert(a.notifications[k].actor);
            std::string names;
            for (const std::string& n : actors)
                names += (names.empty() ? "" : ", ") + n;
            std::snprintf(line, sizeof line,
                          "  %10s  ... %zu more \"%s\" to here, after boosting %s\n",
                          Seconds(a.notifications[run - 1].timeMs).c_str(), run - i - 2,
                          WarningText, names.c_str());
            out << line;
            i = run;
        } else {
            printNote(a.notifications[i]);
            ++i;
        }
    }
    if (a.notifications.empty())
        out << "  none\n";

    out << "\nToggles (" << a.toggles.size() << ")\n";
    for (const ToggleRecord& t : a.toggles) {
        std::snprintf(line, sizeof line, "  %10s  pass %6llu  %-24s state now %d: behaviour %s%s\n",
                      Seconds(t.timeMs).c_str(), static_cast<unsigned long long>(t.pass),
                      t.text.c_str(), t.stateAfter, t.stateAfter == 0 ? "on" : "off",
                      !t.expectedText.empty() && t.expectedText != t.text
                          ? ("  (expected \"" + t.expectedText + "\")").c_str()
                          : "");
        out << line;
    }
    if (a.toggles.empty())
        out << "  none\n";
    if (!a.edits.empty()) {
        out << "\nSettings edits by hand (" << a.edits.size() << ")\n";
        for (const NoteRecord& e : a.edits) {
            std::snprintf(line, sizeof line, "  %10s  pass %6llu  %s; state now %d\n",
                          Seconds(e.timeMs).c_str(), static_cast<unsigned long long>(e.pass),
                          e.text.c_str(), e.value);
            out << line;
        }
    }

    out << "\nBoosts (" << a.boosts.size() + a.boostsDropped << ")";
    if (a.skillsChecked > 0)
        out << ": " << a.skillsChecked - a.skillsWrong << " of " << a.skillsChecked
            << " forced skills follow the rule min(160, skill + 20 x (1 - health))";
    out << "\n";
    // A boost that only forces the cap again (every skill 160 before and after) is folded
    // into one line per run of them for the same actor.
    auto atCap = [](const BoostRecord& b) {
        if (b.skills.size() != 11 || !b.ruleHolds)
            return false;
        for (const SkillChange& s : b.skills)
            if (!(s.before == 160.0f && s.after == 160.0f))
                return false;
        return true;
    };
    std::map<std::string, std::pair<uint64_t, double>> capRuns; // actor -> folded boosts, last time
    auto flushCap = [&](const std::string& actor) {
        auto it = capRuns.find(actor);
        if (it == capRuns.end() || it->second.first == 0)
            return;
        std::snprintf(line, sizeof line,
                      "  %10s  ... %llu more boosts of %s to here, all eleven skills held at 160\n",
                      Seconds(it->second.second).c_str(),
                      static_cast<unsigned long long>(it->second.first), actor.c_str());
        out << line;
        it->second.first = 0;
    };
    std::map<std::string, bool> lastWasCap;
    for (const BoostRecord& b : a.boosts) {
        if (atCap(b) && lastWasCap[b.actor]) {
            ++capRuns[b.actor].first;
            capRuns[b.actor].second = b.timeMs;
            continue;
        }
        flushCap(b.actor);
        lastWasCap[b.actor] = atCap(b);
        std::snprintf(line, sizeof line, "  %10s  pass %6llu  %s, health %.3f%s%s\n",
                      Seconds(b.timeMs).c_str(), static_cast<unsigned long long>(b.pass),
                      b.actor.c_str(), double(b.health), b.ruleHolds ? "" : "  RULE BROKEN",
                      b.warned ? "" : "  (no warning)");
        out << line;
        std::string skills = "      ";
        size_t width = 6;
        for (const SkillChange& s : b.skills) {
            std::string item = s.name + " " + ShortNumber(s.before) + "->" + ShortNumber(s.after);
            if (s.after != s.expected)
                item += " (rule: " + ShortNumber(s.expected) + ")";
            if (width + item.size() > 100) {
                while (!skills.empty() && skills.back() == ' ')
                    skills.pop_back();
                skills += "\n      ";
                width = 6;
            }
            skills += item + "  ";
            width += item.size() + 2;
        }
        while (!skills.empty() && skills.back() == ' ')
            skills.pop_back();
        out << skills << "\n";
    }
    for (const auto& [actor, run] : capRuns) {
        (void)run;
        flushCap(actor);
    }
    if (a.boostsDropped > 0)
        out << "  ... and " << a.boostsDropped << " more, counted but not listed\n";
    if (a.boosts.empty())
        out << "  none\n";

    out << "\nGame calls per pass against the budget\n"
           "  budget = the pass's own calls (2 out of combat, 3 in combat, 4 on the pass that "
           "opens\n"
           "  the window) + per sweep 4 a sample, 49 a sample not finding the player, 1 a listing\n"
           "  + the examination (GetForm and a health read per listed actor, a read more for the\n"
           "  baseline and the re-read in the band, 23 calls and the warning per boost)\n"
           "  + 1 per toggle\n";
    std::snprintf(line, sizeof line, "  %-26s %8s %14s %14s %10s\n", "kind of pass", "passes",
                  "calls", "budget", "equal");
    out << line;
    for (const PassKindStats& k : a.kinds) {
        if (k.passes == 0)
            continue;
        std::snprintf(
            line, sizeof line, "  %-26s %8llu %14s %14s %10llu\n", k.name.c_str(),
            static_cast<unsigned long long>(k.passes), Range(k.callsMin, k.callsMax).c_str(),
            Range(k.budgetMin, k.budgetMax).c_str(), static_cast<unsigned long long>(k.matching));
        out << line;
    }
    for (const SweepBreakdown& s : a.sweeps) {
        std::snprintf(line, sizeof line,
                      "  %s pass %llu at %s: %llu own%s + 4 x %llu samples + 49 x %llu not finding "
                      "the player\n"
                      "      + %llu listings + %llu examination = %llu; the plugin made %llu\n",
                      &s == &a.sweeps.front() ? "first sweep," : "costliest sweep,",
                      static_cast<unsigned long long>(s.pass), Seconds(s.timeMs).c_str(),
                      static_cast<unsigned long long>(s.own), s.toggle ? " + 1 toggle" : "",
                      static_cast<unsigned long long>(s.samples),
                      static_cast<unsigned long long>(s.notPlayer),
                      static_cast<unsigned long long>(s.listings),
                      static_cast<unsigned long long>(s.examination),
                      static_cast<unsigned long long>(s.budget),
                      static_cast<unsigned long long>(s.calls));
        out << line;
    }
    if (a.mismatchCount == 0)
        out << "  all " << Thousands(a.passes) << " passes made exactly their budget of calls\n";
    else {
        out << "  " << a.mismatchCount << " of " << Thousands(a.passes)
            << " passes differ from the budget or the rules:\n";
        for (const PassMismatch& m : a.mismatches) {
            std::snprintf(line, sizeof line,
                          "    pass %llu at %s (%s): %llu calls, budget %llu: %s\n",
                          static_cast<unsigned long long>(m.pass), Seconds(m.timeMs).c_str(),
                          m.kind.c_str(), static_cast<unsigned long long>(m.calls),
                          static_cast<unsigned long long>(m.budget), m.why.c_str());
            out << line;
        }
    }

    out << "\nEngine\n";
    out << "  " << a.errorCount << " engine errors";
    if (a.notificationsWithoutDebug > 0)
        out << "; " << a.notificationsWithoutDebug
            << " notifications without the same text on the debugger output first";
    out << "\n";
    for (const std::string& e : a.errors)
        out << "    " << e << "\n";
    if (a.strayIniWritten)
        out << "  a Zarvok.ini was written in the game's current directory, where the plugin "
               "never reads it\n";
    if (a.memorySamples > 0) {
        std::snprintf(
            line, sizeof line,
            "  private memory %.1f MiB after %llu warm-up passes, at most %.1f MiB, %.1f MiB "
            "at the end (%s KiB more than after warm-up)\n",
            a.memoryAfterWarmUp / 1048576.0, static_cast<unsigned long long>(a.warmUpPasses),
            a.memoryMax / 1048576.0, a.memoryEnd / 1048576.0,
            std::to_string(
                (static_cast<int64_t>(a.memoryMax) - static_cast<int64_t>(a.memoryAfterWarmUp)) /
                1024)
                .c_str());
        out << line;
    }
    if (!a.traceFile.empty() || !a.reportFile.empty()) {
        out << "\nFiles\n";
        if (!a.traceFile.empty())
            out << "  " << a.traceFile << "\n";
        if (!a.accountFile.empty())
            out << "  " << a.accountFile << "\n";
        if (!a.reportFile.empty())
            out << "  " << a.reportFile << "\n";
    }
}

} // namespace sim
