#include "sim/run/Run.h"

#include "sim/account/AccountJson.h"
#include "sim/account/Judgement.h"
#include "sim/account/PrintAccount.h"
#include "sim/account/TextFormat.h"
#include "sim/input/Console.h"
#include "sim/input/Echo.h"
#include "sim/input/ExitCodes.h"
#include "sim/input/FilePath.h"
#include "sim/input/MadeBy.h"
#include "sim/input/OutputFile.h"
#include "sim/report/Report.h"
#include "sim/run/BuildWorld.h"
#include "sim/run/ProcessMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sim {

namespace {

// Refuses the run with one line on stderr.
int Fail(const std::string& text) {
    Tell("zarvok-sim: " + text);
    return SimExit_BadInput;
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

int Run::Configure(const RunOptions& options) {
    options_ = options;
    // The messages keep the paths whole, as given, and the run's files begin with them.
    for (const std::string* path : {&options.scenarioPath, &options.outDir, &options.replayPath})
        KeepWhole(*path);
    timer_ = PassTimer(options.bench);
    if (!options_.scenarioPath.empty()) {
        if (const int code = StartScenario(); code != SimExit_Done) {
            LeaveNothing();
            return code;
        }
    } else {
        if (options_.passLimit != 0)
            passLimit_ = options_.passLimit;
        // The trace is written at the end, when the current directory may have changed.
        if (const std::string full = FullPath(options_.outDir); !full.empty())
            options_.outDir = full;
        GetWorld();
    }
    timer_.Start();
    return SimExit_Done;
}

void Run::StartTiming() {
    started_ = true;
    timer_.Start();
    if (!scenario_ || !options_.progress)
        return;
    // Tests see the progress lines of a short run with a shorter interval.
    const char* everyMs = std::getenv("ZARVOK_SIM_PROGRESS_MS");
    progress_.Start(passLimit_, durationMs_, everyMs ? std::strtoull(everyMs, nullptr, 10) : 0);
}

// Reads the scenario and makes its world and folder. A Ctrl-C while the scenario is read
// or its world is made ends the run before any pass, and nothing is left.
int Run::StartScenario() {
    std::unique_ptr<Scenario> scenario;
    try {
        scenario = std::make_unique<Scenario>(LoadScenario(options_.scenarioPath));
    } catch (const ScenarioError& e) {
        Tell(e.what());
        return SimExit_BadInput;
    }
    if (options_.outDir.empty())
        return Fail("a scenario needs an output folder");
    if (!PressHotkey(*scenario))
        return SimExit_BadInput;
    if (interruptAsked_.load() != nullptr)
        return SimExit_Interrupted;
    const std::string problem = PrepareGameFolder(options_.outDir, folder_);
    if (!problem.empty())
        return Fail(problem);
    options_.outDir = folder_.runDir;
    if (scenario->hasSettings)
        if (const unsigned long error = WriteWholeFile(folder_.iniPath, scenario->settingsText))
            return Fail("cannot write " + folder_.Shown(folder_.iniPath) + ": " +
                        SystemReason(error));

    scenario_ = std::move(scenario);
    const Scenario& s = *scenario_;
    const bool passesGiven = options_.passLimit != 0;
    passLimit_ = passesGiven ? options_.passLimit : s.passLimit != 0 ? s.passLimit : UINT64_MAX;
    durationMs_ = passesGiven ? Forever : s.durationMs;
    if (options_.warmUpPasses == 0) {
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
    worldOptions.onSettingsEdited = [this](World& w, const HandEdit& edit) {
        w.RecordNote(NoteTopic::Edit, edit.what, ReadSettingsInt(folder_.iniPath, "state"));
        NoteSettingsState();
        if (edit.error != 0)
            WriteFailed(folder_.iniPath, edit.error);
    };
    WorldFacts facts = BuildWorld(s, world, worldOptions);
    if (!options_.replayPath.empty()) {
        // The account judges a replay as one.
        auto run = std::make_shared<RunFacts>(*facts.run);
        run->replay = true;
        run->replayUnbound = options_.replayUnbound;
        facts.run = std::move(run);
    }
    if (interruptAsked_.load() != nullptr)
        return SimExit_Interrupted;
    if (options_.report)
        analyzer_ = std::make_unique<RunAnalyzer>();
    if (options_.trace && !trace_.Open(folder_.Output(outputs::Trace)))
        WriteFailed(trace_.File().Path(), trace_.File().Error());
    // The trace's first line says what made it, so that a replay is bound to the same.
    trace_.WriteText(MadeByLine(MadeByOf(options_, s.sha256)));
    if (!memory_.Open(folder_.Output(outputs::Memory), options_.memoryEvery, options_.warmUpPasses))
        WriteFailed(memory_.File().Path(), memory_.File().Error());
    if (!writeFailure_.empty())
        return Fail(writeFailure_);
    world.onEvent = [this](const Event& event) { OnEvent(event); };
    Announce(facts);
    NoteSettingsState();
    const int32_t key = ReadHotkey(folder_.iniPath);
    world.RecordNote(NoteTopic::Hotkey, "the settings file's hotkey reads " + std::to_string(key),
                     key);
    return SimExit_Done;
}

// A press without a key of its own presses the hotkey that the plugin will read from
// the scenario's settings. With none to press, the scenario is refused at the press,
// before any folder is made.
bool Run::PressHotkey(Scenario& scenario) {
    std::vector<ScheduledPress>& presses = scenario.presses;
    const auto keyless = std::find_if(presses.begin(), presses.end(),
                                      [](const ScheduledPress& p) { return p.key == 0; });
    if (keyless == presses.end())
        return true;
    uint8_t hotkey = 0;
    if (scenario.hasSettings) {
        if (const std::string problem = ReadHotkeyOfText(scenario.settingsText, hotkey);
            !problem.empty()) {
            Fail(problem);
            return false;
        }
    }
    if (hotkey == 0) {
        const ScenarioError error(scenario.path, keyless->line, keyless->column,
                                  "[[press]] has no \"key\", and the settings file names no "
                                  "hotkey to press");
        Tell(error.what());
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
            stateMayHaveChanged_ = false;
            NoteSettingsState();
        }
        CheckLiveStrings();
    }
    world.WaitMs(ms);
    if (finishing_)
        return false;
    for (const OutputFile* file : {&trace_.File(), &memory_.File()})
        if (file->Failed())
            WriteFailed(file->Path(), file->Error());
    if (!writeFailure_.empty())
        return true;
    if (const char* how = interruptAsked_.load(); how != nullptr) {
        interrupted_ = true;
        endedHow_ = std::string("interrupted ") + how;
        world.RecordNote(NoteTopic::Interrupt, endedHow_, 1);
        return true;
    }
    if (ms != 0)
        return false;
    if (scenario_) {
        // Memory is sampled between the passes, outside either's time.
        timer_.EndOfPass();
        memory_.EndOfPass(world.passes, world.nowMs / 1000.0);
        progress_.EndOfPass(world.passes, world.nowMs);
        timer_.BeginPass(world.nowMs / 1000.0, options_.realtime);
    }
    return world.passes >= passLimit_ || world.nowMs >= durationMs_;
}

// Writes the trace of a run without a scenario, which the world keeps whole until the end.
void Run::WriteEndToEndTrace() {
    if (options_.outDir.empty() || !world_)
        return;
    const std::string path = options_.outDir + "\\" + outputs::Trace;
    if (const unsigned long error =
            WriteStreamed(path, [this](std::ostream& out) { WriteTrace(world_->events, out); }))
        WriteFailed(path, error);
}

// Removes all that the run made, before its first pass.
void Run::LeaveNothing() {
    trace_.Discard();
    memory_.Discard();
    DiscardGameFolder(folder_);
}

// Notes the first output that could not be written; the run ends at its next wait.
void Run::WriteFailed(const std::string& path, unsigned long error) {
    if (writeFailure_.empty())
        writeFailure_ = "cannot write " + folder_.Shown(path) + ": " + SystemReason(error);
}

// Gives the trace and memory.csv their names, once whole.
void Run::CloseOutputs() {
    if (!trace_.Close())
        WriteFailed(trace_.File().Path(), trace_.File().Error());
    if (!memory_.Close())
        WriteFailed(memory_.File().Path(), memory_.File().Error());
}

// Lets the folder go. After a failed write, what was not written whole goes too, one
// line names the failure, and the code is 7 unless one before it in the order applies.
int Run::Closed(int code) {
    ReleaseGameFolder(folder_);
    if (writeFailure_.empty())
        return code;
    trace_.Discard();
    memory_.Discard();
    progress_.Clear();
    Tell("zarvok-sim: " + writeFailure_);
    return SimExitFirst(code, SimExit_WriteFailed);
}

// Returns the exit code that the account gives the run, or 0 when it cannot be written.
int Run::WriteAccount() {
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
    const std::string json = folder_.Output(outputs::Account);
    if (const unsigned long error = WriteStreamed(
            json, [&account](std::ostream& out) { WriteAccountJson(account, out); })) {
        WriteFailed(json, error);
        return SimExit_Done;
    }
    const std::string html = folder_.Output(outputs::Report);
    if (const unsigned long error =
            WriteStreamed(html, [&account](std::ostream& out) { WriteReportHtml(account, out); })) {
        WriteFailed(html, error);
        return SimExit_Done;
    }
    std::ostringstream text;
    PrintAccount(account, text);
    Print(stdout, text.str());
    return JudgedExitCode(account);
}

int Run::Finish() {
    finishing_ = true;
    progress_.Clear();
    World& world = GetWorld();
    if (!scenario_)
        WriteEndToEndTrace();
    else if (writeFailure_.empty()) {
        if (PathExists(folder_.strayIniPath))
            world.RecordNote(NoteTopic::StraySettings,
                             "a Zarvok.ini lies in the game's current directory", 1);
        CloseOutputs();
    }
    if (!writeFailure_.empty())
        return Closed(SimExit_Done);
    // The account judges the run; without it, only what the world counted.
    int code = SimExitFirst(interrupted_ ? SimExit_Interrupted : SimExit_Done,
                            world.ErrorCount() != 0 ? SimExit_EngineErrors : SimExit_Done);
    code = SimExitFirst(code, traceEnded_ ? SimExit_TraceEnded : SimExit_Done);
    if (analyzer_)
        code = SimExitFirst(code, WriteAccount());
    else
        Print(stdout, "engine: " + std::to_string(world.passes) + " passes, " +
                          std::to_string(world.CallCount()) + " game calls, " +
                          std::to_string(world.ErrorCount()) + " engine errors\n");
    if (!writeFailure_.empty())
        return Closed(SimExit_Done);
    // Timings are a scenario's; the plain end-to-end world has none worth printing.
    if (options_.bench && scenario_)
        Print(stdout, timer_.BenchLine(world.passes, world.nowMs / 1000.0, world.Actors().size(),
                                       world.SpatialIndexEnabled(), ProcessPrivateBytes()) +
                          "\n");
    // The last line on stderr says where the run was cut short.
    if (interrupted_ || traceEnded_)
        Tell("zarvok-sim: " + endedHow_ + " at " + Seconds(world.nowMs) + " simulated, pass " +
             Thousands(world.passes) + (traceEnded_ ? ", before the run did" : ""));
    return Closed(code);
}

int Run::EndOfTrace(const std::string& recorded) {
    World& world = GetWorld();
    if (!recorded.empty()) {
        interrupted_ = true;
        endedHow_ = "the recorded run was " + recorded;
        world.RecordNote(NoteTopic::Interrupt, endedHow_, 1);
    } else {
        traceEnded_ = true;
        endedHow_ = "the trace ended";
        world.RecordNote(NoteTopic::TraceEnded, "the trace ended before the run did", 1);
    }
    return Finish();
}

int Run::End(int code) {
    // Before the first pass, a refusal or an interrupt leaves nothing of the run.
    if (!started_ && !finishing_ && (code == SimExit_BadInput || code == SimExit_Interrupted)) {
        finishing_ = true;
        LeaveNothing();
        return code;
    }
    return SimExitFirst(code, Abandon());
}

int Run::Abandon() {
    if (finishing_)
        return SimExit_Done;
    finishing_ = true;
    if (!scenario_)
        WriteEndToEndTrace();
    else if (writeFailure_.empty())
        CloseOutputs();
    return Closed(SimExit_Done);
}

} // namespace sim
