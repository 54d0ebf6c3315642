// The stand-in ScriptDragon engine: the engine's exports over the simulated world.
// The run ends from inside WaitMs(0) once the scenario's time or passes are done.
//
// Without a scenario the world is a player and one wounded bandit, and the run ends
// after --passes passes (10 by default), leaving only the trace.
#include "engine/EngineInterface.h"
#include "sim/engine/SimEngineControl.h"
#include "sim/scenario/Account.h"
#include "sim/scenario/GameFolder.h"
#include "sim/scenario/Scenario.h"
#include "sim/scenario/ScenarioWorld.h"
#include "sim/world/Trace.h"
#include "sim/world/World.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string scenarioPath;
    std::string outDir;
    uint64_t passLimit = 0; // from --passes; 0: the scenario's
    bool realtime = false;
    bool bench = false;
    bool linearScan = false;
    bool checkIndex = false;
    bool trace = true;
    bool report = true;
    uint64_t memoryEvery = 10;
    uint64_t warmUpPasses = 0; // 0: a tenth of the run, at least 100 passes
};

struct PassTimes {
    uint64_t passes = 0;
    double seconds = 0;
    std::vector<float> each; // kept only for --bench
    void Add(double s) {
        ++passes;
        seconds += s;
        if (Keep)
            each.push_back(static_cast<float>(s));
    }
    double MeanUs() const { return passes ? seconds / double(passes) * 1e6 : 0; }
    double MedianUs() {
        if (each.empty())
            return MeanUs();
        std::nth_element(each.begin(), each.begin() + each.size() / 2, each.end());
        return double(each[each.size() / 2]) * 1e6;
    }
    static bool Keep;
};
bool PassTimes::Keep = false;

Options Opt;
sim::World* TheWorld = nullptr;
std::unique_ptr<sim::Scenario> TheScenario;
std::unique_ptr<sim::RunAnalyzer> Analyzer;
sim::GameFolder Folder;
std::ofstream TraceOut;
std::vector<char> TraceBuffer;
FILE* MemoryOut = nullptr;
uint64_t PassLimit = 10;
double DurationMs = sim::Forever;
bool Finishing = false;
bool StateMayHaveChanged = false;

// Per pass, for the timing at its end.
bool PassInCombat = false;
bool PassSwept = false;
double WallStart = 0, PassWallStart = 0, SleptSeconds = 0;
PassTimes AllPasses, CombatPasses, SweepPasses, QuietPasses;
uint64_t MemoryWarm = 0, MemoryMax = 0, MemoryLast = 0, MemorySamples = 0;

void SetUpDefaultWorld(sim::World& world) {
    world.AddPlayer("Player", 0x14, {0, 0, 0});
    sim::SimActor& bandit = world.AddActor("Bandit", 0x1001, {1500, 200, 0});
    bandit.health = 0.2f;
}

void OnWorldEvent(const sim::Event& event) {
    if (event.kind == sim::EventKind::Call) {
        if (event.functionName == "IsInCombat" && (event.result & 0xFF) != 0)
            PassInCombat = true;
        else if (event.functionName == "FindClosestActor")
            PassSwept = true;
        else if (event.functionName == "Notification")
            StateMayHaveChanged = true; // a toggle writes the settings file right after
    }
    if (Analyzer)
        Analyzer->OnEvent(event);
    if (TraceOut.is_open())
        TraceOut << sim::EventToJson(event) << '\n';
}

sim::World& World() {
    if (TheWorld == nullptr) {
        TheWorld = new sim::World;
        SetUpDefaultWorld(*TheWorld);
    }
    return *TheWorld;
}

void ReadStateNote(sim::World& world) {
    const int32_t state = sim::ReadSettingsInt(Folder.iniPath, "state");
    world.RecordNote("settings", "the settings file's state reads " + std::to_string(state), state);
}

// The trace of a run without a scenario, kept whole and written at the end.
void WriteRecord() {
    if (TheScenario) {
        if (TraceOut.is_open())
            TraceOut.flush();
        return;
    }
    if (Opt.outDir.empty() || TheWorld == nullptr)
        return;
    std::ofstream trace(Opt.outDir + "\\trace.jsonl", std::ios::binary | std::ios::trunc);
    sim::WriteTrace(TheWorld->events, trace);
}

void PrintBench() {
    const double wall = sim::WallSeconds() - WallStart - SleptSeconds;
    const double simulated = World().nowMs / 1000.0;
    std::printf(
        "{\"bench\":{\"passes\":%llu,\"simulated_s\":%.3f,\"wall_s\":%.4f,"
        "\"simulated_per_wall\":%.2f,\"us_per_pass\":%.2f,\"in_combat_passes\":%llu,"
        "\"us_per_in_combat_pass\":%.2f,\"sweeping_passes\":%llu,\"us_per_sweeping_pass\":%.2f,"
        "\"quiet_passes\":%llu,\"us_per_quiet_pass\":%.2f,\"actors\":%llu,\"grid\":%s,"
        "\"median\":true}}\n",
        static_cast<unsigned long long>(World().passes), simulated, wall,
        wall > 0 ? simulated / wall : 0.0, AllPasses.MedianUs(),
        static_cast<unsigned long long>(CombatPasses.passes), CombatPasses.MedianUs(),
        static_cast<unsigned long long>(SweepPasses.passes), SweepPasses.MedianUs(),
        static_cast<unsigned long long>(QuietPasses.passes), QuietPasses.MedianUs(),
        static_cast<unsigned long long>(World().Actors().size()),
        World().SpatialIndexEnabled() ? "true" : "false");
}

void PrintEngineSummary(sim::World& world) {
    std::printf("engine: %llu passes, %llu game calls, %llu engine errors\n",
                static_cast<unsigned long long>(world.passes),
                static_cast<unsigned long long>(world.CallCount()),
                static_cast<unsigned long long>(world.ErrorCount()));
}

[[noreturn]] void Finish() {
    Finishing = true;
    sim::World& world = World();
    if (!TheScenario)
        WriteRecord();
    else {
        if (sim::PathExists(Folder.strayIniPath))
            world.RecordNote("stray-settings", "a Zarvok.ini lies in the game's current directory",
                             1);
        if (TraceOut.is_open())
            TraceOut.close();
        if (MemoryOut != nullptr)
            std::fclose(MemoryOut);
    }
    if (Analyzer) {
        sim::Account account = Analyzer->Finish();
        account.memorySamples = MemorySamples;
        account.memoryAfterWarmUp = MemoryWarm;
        account.memoryMax = MemoryMax;
        account.memoryEnd = MemoryLast;
        account.warmUpPasses = Opt.warmUpPasses;
        account.gameFolder = Folder.gameDir;
        if (!Opt.outDir.empty()) {
            if (Opt.trace)
                account.traceFile = Folder.runDir + "\\trace.jsonl";
            account.accountFile = Folder.runDir + "\\account.json";
            account.reportFile = Folder.runDir + "\\report.html";
            std::ofstream json(account.accountFile, std::ios::binary | std::ios::trunc);
            sim::WriteAccountJson(account, json);
            std::ofstream html(account.reportFile, std::ios::binary | std::ios::trunc);
            sim::WriteReportHtml(*TheScenario, account, html);
        }
        std::ostringstream text;
        sim::PrintAccount(account, text);
        std::fputs(text.str().c_str(), stdout);
    } else
        PrintEngineSummary(world);
    // Timings are a scenario's; the plain end-to-end world has none worth printing.
    if (Opt.bench && TheScenario)
        PrintBench();
    std::fflush(stdout);
    ExitProcess(world.ErrorCount() == 0 ? 0 : 3);
}

// The end of a pass: the checks that hold at every pass boundary, timing, memory.
void EndOfPass(sim::World& world) {
    const double now = sim::WallSeconds();
    const double spent = now - PassWallStart;
    AllPasses.Add(spent);
    if (PassInCombat) {
        CombatPasses.Add(spent);
        if (PassSwept)
            SweepPasses.Add(spent);
    } else
        QuietPasses.Add(spent);
    PassInCombat = PassSwept = false;

    if (MemoryOut != nullptr && Opt.memoryEvery > 0 && world.passes % Opt.memoryEvery == 0) {
        const uint64_t bytes = sim::ProcessPrivateBytes();
        std::fprintf(MemoryOut, "%llu,%.3f,%llu\n", static_cast<unsigned long long>(world.passes),
                     world.nowMs / 1000.0, static_cast<unsigned long long>(bytes));
        ++MemorySamples;
        MemoryLast = bytes;
        if (world.passes >= Opt.warmUpPasses) {
            if (MemoryWarm == 0)
                MemoryWarm = bytes;
            MemoryMax = std::max(MemoryMax, bytes);
        }
    }
    if (Opt.realtime) {
        const double ahead = world.nowMs / 1000.0 - (now - WallStart);
        if (ahead > 0) {
            sim::SleepMs(ahead * 1000.0);
            SleptSeconds += sim::WallSeconds() - now;
        }
    }
    PassWallStart = sim::WallSeconds();
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "zarvok-sim: %s\n", text.c_str());
    return 2;
}

bool ParseCount(const char* text, uint64_t& value) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0')
        return false;
    value = v;
    return true;
}

int StartScenario() {
    std::unique_ptr<sim::Scenario> scenario;
    try {
        scenario = std::make_unique<sim::Scenario>(sim::LoadScenario(Opt.scenarioPath));
    } catch (const sim::ScenarioError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    if (Opt.outDir.empty())
        Opt.outDir = "zarvok-run";
    const std::string problem = sim::PrepareGameFolder(Opt.outDir, Folder);
    if (!problem.empty())
        return Fail(problem);
    Opt.outDir = Folder.runDir;
    if (scenario->hasSettings && !sim::WriteWholeFile(Folder.iniPath, scenario->settingsText))
        return Fail("cannot write " + Folder.iniPath);

    TheScenario = std::move(scenario);
    const sim::Scenario& s = *TheScenario;
    PassLimit = Opt.passLimit != 0 ? Opt.passLimit : s.passLimit != 0 ? s.passLimit : UINT64_MAX;
    DurationMs = Opt.passLimit != 0 ? sim::Forever : s.durationMs;
    if (Opt.warmUpPasses == 0) {
        const double expected =
            PassLimit != UINT64_MAX ? double(PassLimit) : DurationMs / s.frameMs;
        Opt.warmUpPasses = std::max<uint64_t>(100, static_cast<uint64_t>(expected / 10));
    }

    TheWorld = new sim::World;
    sim::World& world = *TheWorld;
    world.recordEvents = false;
    sim::WorldOptions options;
    options.spatialIndex = !Opt.linearScan;
    options.checkSpatialIndex = Opt.checkIndex;
    options.iniPath = Folder.iniPath;
    options.onSettingsEdited = [](sim::World& w, const std::string& what) {
        w.RecordNote("edit", what, sim::ReadSettingsInt(Folder.iniPath, "state"));
        ReadStateNote(w);
    };
    sim::BuildWorld(s, world, options);
    if (Opt.report)
        Analyzer = std::make_unique<sim::RunAnalyzer>(s, world);
    if (Opt.trace) {
        TraceBuffer.resize(1 << 20);
        TraceOut.rdbuf()->pubsetbuf(TraceBuffer.data(),
                                    static_cast<std::streamsize>(TraceBuffer.size()));
        TraceOut.open(Folder.runDir + "\\trace.jsonl", std::ios::binary | std::ios::trunc);
        if (!TraceOut)
            return Fail("cannot write " + Folder.runDir + "\\trace.jsonl");
    }
    MemoryOut = std::fopen((Folder.runDir + "\\memory.csv").c_str(), "wb");
    if (MemoryOut != nullptr)
        std::fputs("pass,seconds,private_bytes\n", MemoryOut);
    world.onEvent = OnWorldEvent;
    ReadStateNote(world);
    const int32_t key = sim::ReadSettingsInt(Folder.iniPath, "key") & 0xFF;
    world.RecordNote("hotkey", "the settings file's hotkey reads " + std::to_string(key), key);
    return 0;
}

} // namespace

// A run that ends otherwise (the plugin ends the process, or the host returns)
// still leaves its record.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH && !Finishing) {
        Finishing = true;
        WriteRecord();
    }
    return TRUE;
}

extern "C" {

void __cdecl Nativecall(const char* className, const char* functionName, int argCount,
                        uint32_t* args, uint32_t* result) {
    World().Nativecall(className, functionName, argCount, args, result);
}

void __cdecl RegisterPlugin(ModuleHandle plugin) {
    World().RegisterPlugin(plugin);
}

void __cdecl WaitMs(uint32_t ms) {
    sim::World& world = World();
    if (TheScenario) {
        if (StateMayHaveChanged) {
            StateMayHaveChanged = false;
            ReadStateNote(world);
        }
        if (!world.LiveStrings().empty()) {
            std::string live;
            for (const auto& [handle, text] : world.LiveStrings())
                live += (live.empty() ? "" : ", ") + std::to_string(handle) + " \"" + text + "\"";
            world.RecordError("host strings live at a wait of pass " +
                              std::to_string(world.passes) + ": " + live);
        }
    }
    world.WaitMs(ms);
    if (ms != 0 || Finishing)
        return;
    if (TheScenario)
        EndOfPass(world);
    if (world.passes >= PassLimit || world.nowMs >= DurationMs)
        Finish();
}

uint32_t __cdecl BSString_Create(const char* text) {
    return World().StringCreate(text);
}

void __cdecl BSString_Free(uint32_t handle) {
    World().StringFree(handle);
}

// Exported for completeness; the plugin must never call them.
void __cdecl Obscriptcall() {
    World().RecordNote("Obscriptcall called");
}
void __cdecl GetPlayerObjectHandle() {
    World().RecordNote("GetPlayerObjectHandle called");
}
void __cdecl ExecuteConsoleCommand() {
    World().RecordNote("ExecuteConsoleCommand called");
}
void __cdecl GetConsoleSelectedRef() {
    World().RecordNote("GetConsoleSelectedRef called");
}
void __cdecl dyn_cast() {
    World().RecordNote("dyn_cast called");
}

int __cdecl SimEngine_Configure(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--passes" && hasValue) {
            if (!ParseCount(argv[++i], Opt.passLimit) || Opt.passLimit == 0)
                return Fail("--passes takes a whole number of passes, at least 1");
            PassLimit = Opt.passLimit;
        } else if (arg == "--out" && hasValue)
            Opt.outDir = argv[++i];
        else if (arg == "--memory-every" && hasValue) {
            if (!ParseCount(argv[++i], Opt.memoryEvery))
                return Fail("--memory-every takes a whole number of passes");
        } else if (arg == "--warm-up" && hasValue) {
            if (!ParseCount(argv[++i], Opt.warmUpPasses))
                return Fail("--warm-up takes a whole number of passes");
        } else if (arg == "--realtime")
            Opt.realtime = true;
        else if (arg == "--bench")
            Opt.bench = PassTimes::Keep = true;
        else if (arg == "--linear-scan")
            Opt.linearScan = true;
        else if (arg == "--check-index")
            Opt.checkIndex = true;
        else if (arg == "--no-trace")
            Opt.trace = false;
        else if (arg == "--no-report")
            Opt.report = false;
        else if (arg.rfind("--", 0) == 0)
            return Fail("unknown option " + arg + " (zarvok-sim --help lists them)");
        else if (Opt.scenarioPath.empty())
            Opt.scenarioPath = arg;
        else
            return Fail("one scenario at a time: " + Opt.scenarioPath + " and " + arg);
    }
    if (!Opt.scenarioPath.empty()) {
        const int rc = StartScenario();
        if (rc != 0)
            return rc;
    } else
        World();
    WallStart = PassWallStart = sim::WallSeconds();
    return 0;
}

void __cdecl SimEngine_StartTiming(void) {
    WallStart = PassWallStart = sim::WallSeconds();
}

const char* __cdecl SimEngine_GameFolder(void) {
    return Folder.gameDir.c_str();
}
const char* __cdecl SimEngine_PluginFolder(void) {
    return Folder.pluginDir.c_str();
}

void __cdecl SimEngine_HostDebug(const char* text) {
    World().RecordDebug(text);
}

void __cdecl SimEngine_HostMessageBox(const char* caption, const char* text) {
    World().RecordMessageBox(caption, text);
}

} // extern "C"
