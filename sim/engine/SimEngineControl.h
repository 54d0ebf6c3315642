// What the simulator host asks of the stand-in engine, beside the engine's own
// exports. Plain C types only: host and engine each carry their own C++ runtime.
#pragma once

extern "C" {

// zarvok-sim's exit codes; --help lists them.
enum SimExitCode {
    SimExit_Done = 0,
    SimExit_PluginFatal = 1,  // the plugin ended the process after its critical-error box
    SimExit_BadInput = 2,     // bad input or a missing file: one line on stderr, no report
    SimExit_EngineErrors = 3, // the plugin misused the engine (listed in the account)
    SimExit_MainReturned = 4, // the plugin's main returned, which it never may
    SimExit_TraceEnded = 5,   // a replayed trace ended before the run did
    SimExit_Internal = 6,     // the simulator failed in itself: out of memory, an exception
};

// The run the host's command line asks for.
struct SimEngineSettings {
    const char* scenarioPath;        // "": no scenario, the end-to-end tests' world
    const char* outDir;              // a full path; "" without a scenario: no trace
    unsigned long long passLimit;    // 0: the scenario's end (without one, 10 passes)
    unsigned long long memoryEvery;  // sample memory every N passes (0: never)
    unsigned long long warmUpPasses; // 0: a tenth of the run, at least 100 passes
    int realtime;                    // pace the run with real sleeps
    int bench;                       // print the run's timings at the end
    int linearScan;                  // FindClosestActor by a plain scan instead of the grid
    int checkIndex;                  // answer it both ways; a difference is an engine error
    int trace;                       // write trace.jsonl
    int report;                      // the account, account.json and report.html
};

// Sets up the run. Returns SimExit_Done when it can start, else the exit code to end
// with (a line on stderr says why).
typedef int(__cdecl* SimEngine_ConfigureFn)(const struct SimEngineSettings* settings);
// After a successful configure with a scenario: the game's folder (the current
// directory while main runs) and the plugin's folder beneath it; empty without one.
typedef const char*(__cdecl* SimEngine_FolderFn)(void);
// Called right before main (or a replay) begins: the run's timing starts here.
typedef void(__cdecl* SimEngine_StartTimingFn)(void);
// What the host captured: debugger output and message boxes.
typedef void(__cdecl* SimEngine_HostDebugFn)(const char* text);
typedef void(__cdecl* SimEngine_HostMessageBoxFn)(const char* caption, const char* text);
}
