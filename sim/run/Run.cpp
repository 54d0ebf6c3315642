/*
 * Drives one run from its options to its exit result. Configure builds either a scenario's world,
 * with its folder and event consumers, or the small end-to-end world; StartTiming restarts the
 * clocks, and WaitMs then decides at each wait whether the run goes on. In a scenario, events flow
 * from the world through OnEvent to the timer, the analyzer and the trace. Finish closes the
 * outputs and prints the results, while Abandon only saves the trace. Whether scenario_ is set
 * tells the two kinds of run apart throughout.
 */
#include "sim/run/Run.h"

#include "sim/account/AccountJson.h"
#include "sim/account/PrintAccount.h"
#include "sim/account/TextFormat.h"
#include "sim/input/Console.h"
#include "sim/input/Echo.h"
#include "sim/input/FilePath.h"
#include "sim/report/Report.h"
#include "sim/run/BuildWorld.h"
#include "sim/run/ProcessMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

bool Fail(const std::string& text) {
    Print(stderr, "zarvok-sim: " + Printable(text) + "\n");
    return false;
}

} // namespace

// Makes the end-to-end world on first use. StartScenario sets world_ before anything there calls
// this, so a scenario never gets the default player and bandit.
World& Run::GetWorld() {
    if (!world_) {
        world_ = std::make_unique<World>();
        world_->AddPlayer("Player", 0x14, {0, 0, 0});
        world_->AddActor("Bandit", 0x1001, {1500, 200, 0}).health = 0.2f;
    }
    return *world_;
}

bool Run::Configure(const RunOptions& options) {
    options_ = options;
    timer_ = PassTimer(options.bench);
    if (!options_.scenarioPath.empty()) {
        if (!StartScenario())
            return false;
    } else {
        // A limit of 0 means none was given and leaves the member's default of 10 passes.
        if (options_.passLimit != 0)
            passLimit_ = options_.passLimit;
        // The trace is written at the end, when the current directory may have changed.
        if (const std::string full = FullPath(options_.outDir); !full.empty())
            options_.outDir = full;
        GetWorld();
    }
    timer_.Start();
    return true;
}

// Starts the timer anew, so that the time between Configure and the first pass is not counted as
// the run's.
void Run::StartTiming() {
    timer_.Start();
    if (!scenario_ || !options_.progress)
        return;
    // Tests see the progress lines of a short run with a shorter interval.
    const char* everyMs = std::getenv("ZARVOK_SIM_PROGRESS_MS");
    progress_.Start(passLimit_, durationMs_, everyMs ? std::strtoull(everyMs, nullptr, 10) : 0);
}

bool Run::StartScenario() {
    // Kept local until the checks and the folder are done, since a set scenario_ makes the other
    // methods treat the run as a scenario's.
    std::unique_ptr<Scenario> scenario;
    try {
        scenario = std::make_unique<Scenario>(LoadScenario(options_.scenarioPath));
    } catch (const ScenarioError& e) {
        Print(stderr, std::string(e.what()) + "\n");
        return false;
    }
    if (options_.outDir.empty())
        return Fail("a scenario needs an output folder");
    if (!PressHotkey(*scenario))
        return false;
    const std::string problem = PrepareGameFolder(options_.outDir, folder_);
    if (!problem.empty())
        return Fail(problem);
    // From here on the output folder is the one that PrepareGameFolder worked out, not the text
    // from the options.
    options_.outDir = folder_.runDir;
    if (scenario->hasSettings && !WriteWholeFile(folder_.iniPath, scenario->settingsText))
        return Fail("cannot write " + folder_.Shown(folder_.iniPath));

    scenario_ = std::move(scenario);
    const Scenario& s = *scenario_;
    const bool passesGiven = options_.passLimit != 0;
    // A pass count from the options overrides both of the scenario's limits: with 500 given, a
    // scenario of 60 s still ends after 500 passes. Without it, a scenario's pass limit of 0 means
    // unbounded, and its duration holds as well.
    passLimit_ = passesGiven ? options_.passLimit : s.passLimit != 0 ? s.passLimit : UINT64_MAX;
    durationMs_ = passesGiven ? Forever : s.durationMs;
    if (options_.warmUpPasses == 0) {
        // The default warm-up is a tenth of the expected passes, but at least 100. A run of 60000
        // ms at 16 ms a frame expects 3750 passes and warms up for 375; one of 500 passes warms up
        // for 100.
        const double expected =
            passLimit_ != UINT64_MAX ? double(passLimit_) : durationMs_ / s.frameMs;
        options_.warmUpPasses = std::max<uint64_t>(100, static_cast<uint64_t>(expected / 10));
    }

    world_ = std::make_unique<World>();
    World& world = *world_;
    world.recordEvents = false;
    WorldOptions worldOptions;
    worldOptions.spatialIndex = !options_.linearScan;
    worldOptions.checkSpatialIndex = options_.checkIndex;
    worldOptions.actorFacts = options_.report; // only the account reads them
    worldOptions.iniPath = folder_.iniPath;
    worldOptions.onSettingsEdited = [this](World& w, const std::string& what) {
        w.RecordNote(NoteTopic::Edit, what, ReadSettingsInt(folder_.iniPath, "state"));
        NoteSettingsState();
    };
    WorldFacts facts = BuildWorld(s, world, worldOptions);
    if (!options_.replayPath.empty()) {
        // The account judges a replay as one.
        auto run = std::make_shared<RunFacts>(*facts.run);
        run->replay = true;
        facts.run = std::move(run);
    }
    if (options_.report)
        analyzer_ = std::make_unique<RunAnalyzer>();
    if (options_.trace && !trace_.Open(folder_.Output(outputs::Trace)))
        return Fail("cannot write " + folder_.Shown(folder_.Output(outputs::Trace)));
    memory_.Open(folder_.Output(outputs::Memory), options_.memoryEvery, options_.warmUpPasses);
    // The handler is attached once the analyzer, the trace and the memory file are ready, and
    // before Announce, whose events the consumers need first. Attached any later, it would miss
    // the start of the run.
    world.onEvent = [this](const Event& event) { OnEvent(event); };
    Announce(facts);
    NoteSettingsState();
    const int32_t key = ReadHotkey(folder_.iniPath);
    world.RecordNote(NoteTopic::Hotkey, "the settings file's hotkey reads " + std::to_string(key),
                     key);
    return true;
}

// A press without a key of its own presses the hotkey that the plugin will read from
// the scenario's settings. With none to press, the scenario is refused at the press,
// before any folder is made.
bool Run::PressHotkey(Scenario& scenario) {
    std::vector<ScheduledPress>& presses = scenario.presses;
    const auto keyless = std::find_if(presses.begin(), presses.end(),
                                      [](const ScheduledPress& p) { return p.key == 0; });
    // When every press has its own key, the settings are not searched for a hotkey, so a scenario
    // without one still runs.
    if (keyless == presses.end())
        return true;
    uint8_t hotkey = 0;
    if (scenario.hasSettings) {
        if (const std::string problem = ReadHotkeyOfText(scenario.settingsText, hotkey);
            !problem.empty())
            return Fail(problem);
    }
    // The hotkey is still 0 both without settings and when the settings name none. The error
    // points at the first press that lacks a key.
    if (hotkey == 0) {
        const ScenarioError error(scenario.path, keyless->line, keyless->column,
                                  "[[press]] has no \"key\", and the settings file names no "
                                  "hotkey to press");
        Print(stderr, std::string(error.what()) + "\n");
        return false;
    }
    for (ScheduledPress& press : presses)
        if (press.key == 0)
            press.key = hotkey;
    return true;
}

// Hands the world's facts to the consumers before the first event; they never reach the trace.
void Run::Announce(const WorldFacts& facts) {
    // The run's facts go out before the cast, so a consumer knows the run by the time the first
    // actor enters.
    Event begins;
    begins.kind = EventKind::RunBegins;
    begins.run = facts.run;
    GetWorld().Record(std::move(begins));
    for (const auto& actor : facts.cast) {
        Event enters;
        enters.kind = EventKind::ActorEnters;
        enters.actor = actor;
        GetWorld().Record(std::move(enters));
    }
}

void Run::OnEvent(const Event& event) {
    timer_.OnEvent(event);
    // A notification only raises a flag here. WaitMs reads the file at the next wait, so this
    // handler records no note while it is still handing out an event.
    if (event.kind == EventKind::Call && event.function == ScriptFunction::Notification)
        stateMayHaveChanged_ = true;
    if (analyzer_)
        analyzer_->OnEvent(event);
    trace_.Write(event);
}

void Run::NoteSettingsState() {
    const int32_t state = ReadSettingsInt(folder_.iniPath, "state");
    GetWorld().RecordNote(NoteTopic::Settings,
                          "the settings file's state reads " + std::to_string(state), state);
}

void Run::CheckLiveStrings() {
    World& world = GetWorld();
    if (world.LiveStrings().empty())
        return;
    // Joins the strings into one message, such as 3 "abc", 7 "def", so that a wait gives one error
    // however many are live.
    std::string live;
    for (const auto& [handle, text] : world.LiveStrings())
        live += (live.empty() ? "" : ", ") + std::to_string(handle) + " \"" + text + "\"";
    world.RecordError("host strings live at a wait of pass " + std::to_string(world.passes) + ": " +
                      live);
}

bool Run::WaitMs(uint32_t ms) {
    World& world = GetWorld();
    if (scenario_) {
        if (stateMayHaveChanged_) {
            // Lowered before the file is read, so several notifications between two waits cost one
            // read and one note.
            stateMayHaveChanged_ = false;
            NoteSettingsState();
        }
        CheckLiveStrings();
    }
    world.WaitMs(ms);
    // Looked at after each wait, whatever its length, so an interrupt need not wait for the end of
    // the pass. Once Finish has begun it is ignored, and closing waits run as usual.
    if (const char* how = interruptAsked_.load(); how != nullptr && !finishing_) {
        interrupted_ = true;
        world.RecordNote(NoteTopic::Interrupt, std::string("interrupted ") + how, 1);
        return true;
    }
    // Only a wait of 0 ms ends a pass. Longer waits fall within one and never end the run by its
    // limits, and neither does any wait after Finish has begun.
    if (ms != 0 || finishing_)
        return false;
    if (scenario_) {
        // Memory is sampled between the passes, outside either's time.
        timer_.EndOfPass();
        memory_.EndOfPass(world.passes, world.nowMs / 1000.0);
        progress_.EndOfPass(world.passes, world.nowMs);
        timer_.BeginPass(world.nowMs / 1000.0, options_.realtime);
    }
    // Either limit is enough. With a limit of 10 passes, this turns true at the wait where the
    // world's count reaches 10.
    return world.passes >= passLimit_ || world.nowMs >= durationMs_;
}

// Writes the trace of a run without a scenario, which the world keeps whole until the end.
void Run::WriteEndToEndTrace() {
    if (options_.outDir.empty() || !world_)
        return;
    std::ofstream trace(FilePath(options_.outDir + "\\" + outputs::Trace),
                        std::ios::binary | std::ios::trunc);
    WriteTrace(world_->events, trace);
}

void Run::WriteAccount() {
    // Needs the analyzer, so Finish calls this only when a report was asked for, and after closing
    // the memory samples whose summary is copied here.
    Account account = analyzer_->Finish();
    const MemorySummary& memory = memory_.Summary();
    account.memorySamples = memory.samples;
    account.memoryAfterWarmUp = memory.afterWarmUp;
    account.memoryMax = memory.max;
    account.memoryEnd = memory.end;
    account.warmUpPasses = options_.warmUpPasses;
    // The account names the files as the command line gave their folder.
    account.gameFolder = folder_.Shown(folder_.gameDir);
    if (options_.trace)
        account.traceFile = folder_.Shown(folder_.Output(outputs::Trace));
    account.accountFile = folder_.Shown(folder_.Output(outputs::Account));
    account.reportFile = folder_.Shown(folder_.Output(outputs::Report));
    std::ofstream json(FilePath(folder_.Output(outputs::Account)),
                       std::ios::binary | std::ios::trunc);
    WriteAccountJson(account, json);
    std::ofstream html(FilePath(folder_.Output(outputs::Report)),
                       std::ios::binary | std::ios::trunc);
    WriteReportHtml(account, html);
    std::ostringstream text;
    PrintAccount(account, text);
    Print(stdout, text.str());
}

bool Run::Finish() {
    // Set first, so that later waits no longer end the run and a following Abandon does not write
    // the trace again.
    finishing_ = true;
    progress_.Clear();
    World& world = GetWorld();
    if (!scenario_)
        WriteEndToEndTrace();
    else {
        // This check records a note, so it has to come before the trace is closed and before the
        // analyzer finishes, or the note would be lost to both.
        if (PathExists(folder_.strayIniPath))
            world.RecordNote(NoteTopic::StraySettings,
                             "a Zarvok.ini lies in the game's current directory", 1);
        trace_.Close();
        memory_.Close();
    }
    if (analyzer_)
        WriteAccount();
    else
        Print(stdout, "engine: " + std::to_string(world.passes) + " passes, " +
                          std::to_string(world.CallCount()) + " game calls, " +
                          std::to_string(world.ErrorCount()) + " engine errors\n");
    // Timings are a scenario's; the plain end-to-end world has none worth printing.
    if (options_.bench && scenario_)
        Print(stdout, timer_.BenchLine(world.passes, world.nowMs / 1000.0, world.Actors().size(),
                                       world.SpatialIndexEnabled(), ProcessPrivateBytes()) +
                          "\n");
    // The last line on stderr says where the run was cut short.
    if (interrupted_)
        Print(stderr, "zarvok-sim: interrupted " + std::string(interruptAsked_.load()) + " at " +
                          Seconds(world.nowMs) + " simulated, pass " + Thousands(world.passes) +
                          "\n");
    return world.ErrorCount() == 0;
}

void Run::Abandon() {
    if (finishing_)
        return;
    finishing_ = true;
    // A scenario's trace was written event by event and needs only a flush, while the end-to-end
    // trace is still in memory and is written whole. No account is made on this path.
    if (scenario_)
        trace_.Flush();
    else
        WriteEndToEndTrace();
}

} // namespace sim
