// Whole passes of the control loop: their order, the state gate, the hotkey and
// the toggle, and the combat window as the loop drives it.
#include "behaviour/ControlLoop.h"
#include "behaviour/ActorSweep.h"
#include "behaviour/CarriedState.h"
#include "behaviour/CombatWindow.h"
#include "behaviour/SkillBoost.h"
#include "engine/EngineApi.h"
#include "tests/behaviour/LoopFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The notice texts are spelled out here, so a change of wording in the behaviour fails these
// tests.
const char On[] = "Zarvok Mod Activated!";
const char Off[] = "Zarvok Mod Inactivated!";
const char NotSaved[] = "Zarvok Mod state not saved!";

using Trail_t = std::vector<std::string>;

TEST_F(LoopTest, PassRunsItsStepsInOrder) {
    // A wounded wolf on the circle, and a wounded bear far off whose identifier a
    // stale roster still holds: only a roster cleared first keeps the bear unboosted.
    world.inCombat = true;
    world.AddActor("Wolf", 0x2001, {1800, 0, 0});
    world.AddActor("Bear", 0x2002, {90000, 0, 0});
    sim::SimActor& wolf = *world.FindByFormId(0x2001);
    sim::SimActor& bear = *world.FindByFormId(0x2002);
    wolf.health = 0.2f;
    bear.health = 0.2f;
    // Cell 0 stays out of this because the sweep fills the roster from cell 1, which is also where
    // the wolf is expected below.
    for (uint32_t cell = 1; cell <= RosterLastCell; ++cell)
        ActorRoster[cell] = 0x2002;
    // With the baseline marked as taken and the latest boost at 0.9, the wolf's 0.2 counts as a
    // change and is boosted on this first visit. Otherwise the visit would only take the baseline,
    // and no warning would end the trail.
    NeedHealthBaseline = 0;
    LastHealthPct = 0.9f;
    WriteState(1); // off: the press in this pass switches on, and the gate sees it
    HotkeyCode = 65;
    SetKeys({65});

    const Trail_t trail = FoldedTrail(Pass());
    // The first six lines are copied as a block, so a shorter trail has to stop the test before
    // that.
    ASSERT_GE(trail.size(), 8u);
    const Trail_t head(trail.begin(), trail.begin() + 6);
    EXPECT_EQ(head, (Trail_t{"Debug.Notification " + std::string(On), "wait 500", "Game.GetPlayer",
                             "Actor.IsInCombat", "Utility.GetCurrentRealTime x2",
                             "ObjectReference.GetPositionX"}));
    // The search starts at 6 to pass over the toggle's own 500 ms wait at index 1, and it keeps
    // the last match. Zero means that none was found, which the assertion catches before
    // examineWait + 1 is used as an index.
    size_t examineWait = 0;
    for (size_t i = 6; i < trail.size(); ++i)
        if (trail[i] == "wait 500")
            examineWait = i;
    ASSERT_GT(examineWait, 6u) << "no 500 ms wait before the examination";
    EXPECT_EQ(trail[examineWait + 1], "Game.GetForm");
    EXPECT_EQ(trail[trail.size() - 2], "Debug.Notification Be Careful!");
    EXPECT_EQ(trail.back(), "wait 0");

    EXPECT_EQ(ActorRoster[1], 0x2001u);
    // The wolf was given no skills, so the boost starts from 0 and leaves just the points that
    // health 0.2 earns: 20 * (1 - 0.2) = 16.
    EXPECT_EQ(wolf.values["onehanded"], 16.0f);
    // count() looks without inserting, where operator[] would create the very entry being tested
    // for.
    EXPECT_EQ(bear.values.count("onehanded"), 0u) << "a stale roster cell was examined";
    // One notice comes from the toggle, the other is the warning after the wolf's boost.
    EXPECT_EQ(Notices(world).size(), 2u);
}

TEST_F(LoopTest, BehaviourOffMakesNoGameCall) {
    world.inCombat = true;
    world.AddActor("Wolf", 0x2001, {1800, 0, 0}).health = 0.2f;
    WriteState(1);
    // The flag and the start time differ from their reset values, so a combat step run while the
    // behaviour is off would show as a change in them.
    NeedCombatStart = 0;
    CombatStartTime = 3.5f;
    RosterCursor = 7;
    ActorRoster[3] = 0x2001;

    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(Trail(Pass()), Trail_t{"wait 0"}) << "pass " << pass;
    // Trail drops events that are neither calls nor waits, so it takes the raw count to rule those
    // out: three passes with one closing wait each.
    EXPECT_TRUE(world.events.size() == 3) << "host strings or calls while off";
    EXPECT_EQ(NeedCombatStart, 0);
    EXPECT_EQ(SweepEnabled, 1);
    EXPECT_EQ(CombatStartTime, 3.5f);
    EXPECT_EQ(RosterCursor, 7u);
    EXPECT_EQ(NeedHealthBaseline, 1);
    EXPECT_EQ(ActorRoster[3], 0u) << "the roster is still cleared at the top of the pass";
}

TEST_F(LoopTest, StateEditedByHandTakesEffectOnTheNextPass) {
    // In combat with the window closed, every pass that is on makes 3 calls, waits
    // 500 ms and examines an empty roster.
    world.inCombat = true;
    // This pair of flags is the closed window. No sweep runs, so the roster stays empty and the
    // examination has nothing to look up after its wait.
    NeedCombatStart = 0;
    SweepEnabled = 0;
    WriteState(0);
    const Trail_t onPass = {"Game.GetPlayer", "Actor.IsInCombat", "Utility.GetCurrentRealTime",
                            "wait 500", "wait 0"};
    EXPECT_EQ(Trail(Pass()), onPass);

    // The file is edited during the next pass's 500 ms wait, after that pass has read
    // its state.
    world.At(world.nowMs + 400, [&](sim::World&) { WriteIni("[main]\r\nstate=5\r\nkey=65\r\n"); });
    // This pass read state 0 before its wait, so it still runs in full although the file says 5 by
    // the time it ends.
    EXPECT_EQ(Trail(Pass()), onPass);
    EXPECT_EQ(Trail(Pass()), Trail_t{"wait 0"}) << "state 5 is off";
    EXPECT_EQ(Trail(Pass()), Trail_t{"wait 0"});

    // Neither the order of the two lines nor the spaces around the equals sign matter to the
    // profile reader.
    WriteIni("[main]\r\nkey=65\r\nstate = 0\r\n");
    EXPECT_EQ(Trail(Pass()), onPass) << "edited back to 0: on again";
    WriteIni("[main]\r\nkey=65\r\n");
    EXPECT_EQ(Trail(Pass()), onPass) << "no state line: on";
}

TEST_F(LoopTest, KeyThreeTwentyOnePollsVirtualKeySixtyFive) {
    WriteIni("[main]\r\nstate= 0\r\nkey=321\r\n");
    // A pass does not read the key setting itself, so the test has to load it into HotkeyCode
    // first. The value wraps at 256: 321 - 256 = 65.
    ReadHotkey();
    EXPECT_EQ(HotkeyCode, 65);
    struct Row {
        const char* name;
        std::initializer_list<uint8_t> down;
        // In a keyboard state byte, bit 0x80 says that the key is down and bit 0x01 that it is
        // toggled. Only the first may trigger the hotkey.
        uint8_t bits;
        bool toggles;
    };
    const Row rows[] = {
        {"A (65) down", {65}, 0x80, true},
        {"A down among others", {16, 65, 66}, 0x80, true},
        {"B (66) down", {66}, 0x80, false},
        {"321 mod 256 is not 321 - 256 + 1", {64}, 0x80, false},
        {"A only toggled, not down", {65}, 0x01, false},
        {"no key down", {}, 0x80, false},
    };
    // The rows share one file: the first takes its state from 0 to 1 and the second takes it back.
    // Only the number of notices is compared, so it does not matter which text a row produces.
    for (const Row& row : rows) {
        SetKeys(row.down, row.bits);
        world.ClearEvents();
        Pass();
        EXPECT_EQ(Notices(world).size(), row.toggles ? 1u : 0u) << row.name;
    }
}

// The toggle as a table of runs: the file at the start, the key per pass, and
// what the player is told.
TEST_F(LoopTest, ToggleFollowsTheFile) {
    // A press writes 1 when the file reads as 0 or has no state line, and 0 for other values, so a
    // 5 becomes 0 and never returns to 5. The key is polled with no memory of the pass before:
    // held down for three passes, it toggles three times.
    struct Row {
        const char* name;
        std::string ini;
        std::vector<int> keyDown; // per pass
        std::vector<std::string> notices;
        std::vector<int32_t> statesAtNotice; // what the file held when each notice showed
        // The default 0xFFFFFFFF means that the file is not held. With share mode 0 the profile
        // reader cannot open the file either and falls back to 0, hence the 0 in that row's
        // statesAtNotice although the file still says 1. With reading shared, the 1 is still seen.
        DWORD holdShare = 0xFFFFFFFF;        // hold the file open with this share mode
    };
    std::vector<int> twelvePresses;
    std::vector<std::string> twelveNotices;
    std::vector<int32_t> twelveStates;
    // A pass with the key up follows each press, which makes 24 passes. Odd presses switch off and
    // leave 1 in the file, even ones switch on and leave 0.
    for (int press = 1; press <= 12; ++press) {
        twelvePresses.insert(twelvePresses.end(), {1, 0});
        twelveNotices.push_back(press % 2 == 1 ? Off : On);
        twelveStates.push_back(press % 2 == 1 ? 1 : 0);
    }
    // clang-format off
    const Row rows[] = {
        {"start with state 0",                        "[main]\r\nstate= 0\r\nkey=65\r\n", {0, 1, 0, 1, 0}, {Off, On},      {1, 0}},
        {"start with state 1",                        "[main]\r\nstate= 1\r\nkey=65\r\n", {1, 0, 1},       {On, Off},      {0, 1}},
        {"start with state 5",                        "[main]\r\nstate=5\r\nkey=65\r\n",  {1, 0, 1},       {On, Off},      {0, 1}},
        {"no state line",                             "[main]\r\nkey=65\r\n",             {1},             {Off},          {1}},
        {"twelve presses",                            "[main]\r\nstate= 0\r\nkey=65\r\n", twelvePresses,   twelveNotices,  twelveStates},
        {"held key toggles on every pass",            "[main]\r\nstate= 0\r\nkey=65\r\n", {1, 1, 1, 0},    {Off, On, Off}, {1, 0, 1}},
        {"write refused: file held open, shared",     "[main]\r\nstate= 1\r\nkey=65\r\n", {1, 0},          {NotSaved},     {1}, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"write refused: file held open, not shared", "[main]\r\nstate= 1\r\nkey=65\r\n", {1},             {NotSaved},     {0}, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The reset covers the polled key as well, so HotkeyCode has to be set after it.
        ResetBehaviourState();
        HotkeyCode = 65;
        world.ClearEvents();
        WriteIni(row.ini);
        // The bytes are read before the file is held, since a handle that shares nothing would
        // block this read too. For the same reason the comparison waits until the handle is
        // closed.
        const std::string before = ReadFileBytes(folder.iniPath);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (row.holdShare != 0xFFFFFFFF) {
            held = CreateFileA(folder.iniPath.c_str(), GENERIC_READ, row.holdShare, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        std::vector<int32_t> statesAtNotice;
        // The callback reads the file at the moment a notice is recorded, which shows whether the
        // write came first. It captures a vector that lives for one row only, so it is detached
        // before the row ends.
        world.onEvent = [&](const sim::Event& e) {
            if (e.kind == sim::EventKind::Call && CallName(e) == "Debug.Notification")
                statesAtNotice.push_back(FileState());
        };

        for (size_t p = 0; p < row.keyDown.size(); ++p) {
            SCOPED_TRACE("pass " + std::to_string(p + 1));
            SetKeys({65}, row.keyDown[p] != 0 ? 0x80 : 0x00);
            const Trail_t trail = Trail(Pass());
            ASSERT_FALSE(trail.empty());
            // Index of the first line after the toggle: 2 once its notice and wait are passed, 0
            // when the key was up.
            size_t next = 0;
            if (row.keyDown[p] != 0) {
                ASSERT_GE(trail.size(), 3u);
                // rfind with position 0 matches only at the start, so this is a prefix test.
                EXPECT_EQ(trail[0].rfind("Debug.Notification ", 0), 0u) << trail[0];
                EXPECT_EQ(trail[1], "wait 500") << "every toggle waits 500 ms";
                next = 2;
            }
            // The gate of the same pass follows what the file holds after the toggle.
            EXPECT_EQ(trail[next], FileState() == 0 ? "Game.GetPlayer" : "wait 0");
        }
        world.onEvent = nullptr;
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);

        EXPECT_EQ(Notices(world), row.notices);
        EXPECT_EQ(statesAtNotice, row.statesAtNotice) << "notices follow the write";
        if (row.holdShare != 0xFFFFFFFF) {
            EXPECT_EQ(ReadFileBytes(folder.iniPath), before) << "a refused write changed the file";
        }
    }
}

// Out of combat the step itself empties the roster, before the examination could.
TEST_F(LoopTest, OutOfCombatStepClearsTheRoster) {
    // State and roster start out as after a closed window, so emptying the cell and setting both
    // flags back to 1 are all visible changes.
    ActorRoster[5] = 0x2001;
    NeedCombatStart = 0;
    SweepEnabled = 0;
    EXPECT_FALSE(CombatStep(ActorRoster));
    EXPECT_EQ(ActorRoster[5], 0u);
    EXPECT_EQ(NeedCombatStart, 1);
    EXPECT_EQ(SweepEnabled, 1);
    // Pass number 0 fits because CombatStep is called directly and no pass has been completed.
    EXPECT_EQ(Trail(PassEvents(world, 0)), (Trail_t{"Game.GetPlayer", "Actor.IsInCombat"}));
}

// The combat window as two flags encode it. Armed waits for a combat, the first in-combat pass
// opens the window, and the first reading more than 45 s past the start closes it. A pass that is
// on and out of combat arms it again.
enum class Window { Armed, Open, Closed, Impossible };

// Reads the pair (NeedCombatStart, SweepEnabled): (1, 1) is Armed, (0, 1) Open and (0, 0) Closed.
// Other pairs, such as (1, 0), are states the loop must not reach.
Window WindowNow() {
    if (NeedCombatStart == 1 && SweepEnabled == 1)
        return Window::Armed;
    if (NeedCombatStart == 0 && SweepEnabled == 1)
        return Window::Open;
    if (NeedCombatStart == 0 && SweepEnabled == 0)
        return Window::Closed;
    return Window::Impossible;
}

// Gives the state as text, so that a failed comparison prints a name instead of a number.
const char* WindowName(Window w) {
    switch (w) {
    case Window::Armed:
        return "Armed";
    case Window::Open:
        return "Open";
    case Window::Closed:
        return "Closed";
    default:
        return "impossible";
    }
}

// The combat window over a run of passes, one row a pass, from a fresh start.
TEST_F(LoopTest, CombatWindowOverPasses) {
    const float nan = std::nanf("");
    // 145 - 100 is exactly 45, which is not over yet; the next float is the smallest reading that
    // is.
    const float past145 = std::nextafterf(145.0f, 200.0f);
    const std::vector<std::string> two = {"Game.GetPlayer", "Actor.IsInCombat"};
    const std::vector<std::string> three = {"Game.GetPlayer", "Actor.IsInCombat",
                                            "Utility.GetCurrentRealTime"};
    const std::vector<std::string> four = {"Game.GetPlayer", "Actor.IsInCombat",
                                           "Utility.GetCurrentRealTime",
                                           "Utility.GetCurrentRealTime"};
    const std::vector<std::string> none;
    // The rows build on each other: flags, start time and file carry over, so a row cannot be
    // moved or run alone. In the last four, the window opens at 300 and keeps that start while the
    // behaviour is off. At 344.5 it is 44.5 s old and sweeps; at 345.5 it is 45.5 s old and
    // closes.
    struct Row {
        const char* name;
        int32_t state;
        bool inCombat;
        // The pass that opens the window needs two readings: the first becomes the start, the
        // second is compared with it. Later in-combat passes read once, and a pass that is off or
        // out of combat not at all.
        std::vector<float> realTime; // what the game answers this pass's reads
        std::vector<std::string> stepCalls;
        bool sweeps;
        bool examines;
        int totalCalls; // -1: whatever the sweep costs
        Window after;
        // Closing moves the start to the reading that closed the window. A reading more than 45 s
        // beyond that moves it once more, as 190.5 does after 145, but the window stays closed.
        float startAfter;
    };
    // clang-format off
    const Row rows[] = {
        {"out of combat",                                        0, false, {},                two,   false, false, 2,  Window::Armed,  0.0f},
        {"first in-combat pass reads the time twice and sweeps", 0, true,  {100.0f, 100.25f}, four,  true,  true,  -1, Window::Open,   100.0f},
        {"elapsed exactly 45 s sweeps",                          0, true,  {145.0f},          three, true,  true,  -1, Window::Open,   100.0f},
        {"a NaN reading never closes",                           0, true,  {nan},             three, true,  true,  -1, Window::Open,   100.0f},
        {"first pass past 45 s closes without sweeping",         0, true,  {past145},         three, false, true,  3,  Window::Closed, past145},
        {"closed stays closed, 3 calls",                         0, true,  {150.0f},          three, false, true,  3,  Window::Closed, past145},
        {"closed, past 45 s again: only the start moves",        0, true,  {190.5f},          three, false, true,  3,  Window::Closed, 190.5f},
        {"off in combat: nothing",                               1, true,  {},                none,  false, false, 0,  Window::Closed, 190.5f},
        {"off out of combat: no re-arming",                      1, false, {},                none,  false, false, 0,  Window::Closed, 190.5f},
        {"on again in the same combat: still closed",            0, true,  {191.0f},          three, false, true,  3,  Window::Closed, 190.5f},
        {"one out-of-combat pass re-arms",                       0, false, {},                two,   false, false, 2,  Window::Armed,  190.5f},
        {"the next combat gets a full window",                   0, true,  {300.0f, 300.0f},  four,  true,  true,  -1, Window::Open,   300.0f},
        {"off while open",                                       1, true,  {},                none,  false, false, 0,  Window::Open,   300.0f},
        {"on again: the window goes on from its old start",      0, true,  {344.5f},          three, true,  true,  -1, Window::Open,   300.0f},
        {"and closes on it",                                     0, true,  {345.5f},          three, false, true,  3,  Window::Closed, 345.5f},
    };
    // clang-format on

    world.AddActor("Bandit", 0x1001, {1800, 0, 0}); // unhurt: the examination only looks
    // No row has state -1, so the first row is sure to write the file.
    int32_t fileState = -1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.state != fileState)
            WriteState(row.state);
        fileState = row.state;
        world.inCombat = row.inCombat;
        world.realTimeReads.assign(row.realTime.begin(), row.realTime.end());

        const std::vector<const sim::Event*> events = Pass();
        const Trail_t trail = Trail(events);
        // The step's own calls end at the first wait or, on a sweeping pass, at the first position
        // read, which already belongs to the sweep.
        std::vector<std::string> stepCalls;
        for (const std::string& line : trail) {
            if (line.rfind("wait", 0) == 0 || line == "ObjectReference.GetPositionX")
                break;
            stepCalls.push_back(line);
        }
        size_t calls = 0, finds = 0;
        bool examined = false;
        // No key is down in this test, so no toggle waits, and a "wait 500" can only be the one
        // before the examination.
        for (const std::string& line : trail) {
            calls += line.rfind("wait", 0) == 0 ? 0 : 1;
            finds += line == "Game.FindClosestActor" ? 1 : 0;
            examined = examined || line == "wait 500";
        }
        EXPECT_EQ(stepCalls, row.stepCalls);
        // A sweep makes one search per sample, and 360 degrees in steps of 2 give 180 samples.
        EXPECT_EQ(finds, row.sweeps ? 180u : 0u);
        EXPECT_EQ(examined, row.examines) << "the 500 ms wait and examination";
        if (row.totalCalls >= 0) {
            EXPECT_EQ(calls, size_t(row.totalCalls));
        }
        EXPECT_TRUE(world.realTimeReads.empty()) << "fewer real-time reads than scripted";
        EXPECT_STREQ(WindowName(WindowNow()), WindowName(row.after));
        // Comparing bit patterns demands the very reading that was scripted; even -0.0 in place of
        // 0.0 would fail.
        EXPECT_EQ(sim::FloatToBits(CombatStartTime), sim::FloatToBits(row.startAfter));
        // A count of exactly 1 also rules out a second entry for the bandit, should several
        // samples find him. Without a sweep the roster has been cleared and the count is 0.
        size_t listed = 0;
        for (uint32_t cell : ActorRoster)
            listed += cell == 0x1001 ? 1 : 0;
        EXPECT_EQ(listed, row.sweeps ? 1u : 0u) << "the roster holds what this pass swept";
        world.ClearEvents();
    }
}

// WaitThenStop is called through a plain function pointer, which carries no context, so what it
// needs sits in these variables. The test fills them before it starts the thread.
sim::World* RunWorld = nullptr;
WaitMsFn ForwardWait = nullptr;
uint64_t StopAfterPasses = 0;

// Ends the script thread from inside the engine once enough passes are done, as an
// engine does at the game's end: the endless loop is never unwound.
void __cdecl WaitThenStop(uint32_t ms) {
    // The forwarded wait goes first because a closing 0 ms wait is what completes a pass and
    // raises the count checked next.
    ForwardWait(ms);
    if (RunWorld->passes >= StopAfterPasses)
        ExitThread(0);
}

// The engine's script thread sets its own keyboard state, then runs main.
DWORD WINAPI ScriptThread(LPVOID) {
    // Keyboard state belongs to a thread, so keys set on the test's own thread would not be seen
    // by the loop running here.
    SetKeys({65});
    PluginMain();
    return 1; // never reached
}

TEST_F(LoopTest, MainReadsTheKeyOnceThenRunsPasses) {
    // The key stays down, so each of the three passes toggles. The first toggle wait ends about
    // 500 ms in and the second about 1000 ms in, which puts an edit at 600 inside the second.
    WriteIni("[main]\r\nstate= 0\r\nkey=321\r\n");
    // The edit comes during the second pass's toggle wait, after that toggle wrote 0.
    world.At(600, [&](sim::World&) { WriteIni("[main]\r\nstate= 0\r\nkey=66\r\n"); });
    RunWorld = &world;
    // The engine's own wait is saved for two uses: WaitThenStop passes its calls on to it, and the
    // test puts it back afterwards.
    ForwardWait = EngineApi.WaitMs;
    StopAfterPasses = 3;
    EngineApi.WaitMs = WaitThenStop;
    const HANDLE thread = CreateThread(nullptr, 0, ScriptThread, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The script thread works on the same world, so the checks below may read it only after that
    // thread has ended.
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed query cannot pass for the 0 given to ExitThread.
    DWORD exitCode = 1;
    GetExitCodeThread(thread, &exitCode);
    CloseHandle(thread);
    EngineApi.WaitMs = ForwardWait;
    EXPECT_EQ(exitCode, 0u) << "main ended only by the engine";
    EXPECT_EQ(HotkeyCode, 65) << "\"key\" 321 polls virtual key 65";
    // The edit to key 66 changes nothing: "key" is read at the start only.
    EXPECT_EQ(Notices(world), (std::vector<std::string>{Off, On, Off}));
    EXPECT_EQ(world.passes, 3u);
}

} // namespace
