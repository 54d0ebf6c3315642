// What the simulator host asks of the stand-in engine, beside the engine's own
// exports. Only plain C types cross: host and engine each carry their own C++ runtime.
#pragma once

#include "sim/input/RunOptions.h"

extern "C" {

// zarvok-sim's exit codes; --help lists them.
enum SimExitCode {
    SimExit_Done = 0,
    SimExit_PluginFatal = 1,   // the plugin ended the process after its critical-error box
    SimExit_BadInput = 2,      // bad input or a missing file: one line on stderr, no report
    SimExit_EngineErrors = 3,  // the plugin misused the engine (listed in the account)
    SimExit_MainReturned = 4,  // the plugin's main returned, which it never may
    SimExit_TraceEnded = 5,    // a replayed trace ended before the run did
    SimExit_Internal = 6,      // the simulator failed in itself: out of memory, an exception
    SimExit_Interrupted = 130, // Ctrl-C or a closed console ended the run, as shells count it
};

// The run the host's command line asks for, field for field the run's options.
struct SimEngineSettings {
#define SIM_C_TEXT(name, init) const char* name;
#define SIM_C_COUNT(name, init) unsigned long long name;
#define SIM_C_FLAG(name, init) int name;
    SIM_RUN_OPTIONS(SIM_C_TEXT, SIM_C_COUNT, SIM_C_FLAG)
#undef SIM_C_TEXT
#undef SIM_C_COUNT
#undef SIM_C_FLAG
};

// Sets up the run. Returns SimExit_Done when it can start, else the exit code to end
// with (a line on stderr says why).
typedef int(__cdecl* SimEngine_ConfigureFn)(const struct SimEngineSettings* settings);
// After a successful configure with a scenario: the game's folder (the current
// directory while main runs) and the plugin's folder beneath it, as full UTF-8 paths;
// empty without one.
typedef const char*(__cdecl* SimEngine_FolderFn)(void);
// Returns a path inside the run's folder as the run prints it: beginning with the folder
// as the command line gave it. Good until the next call.
typedef const char*(__cdecl* SimEngine_ShownFn)(const char* path);
// Called right before main (or a replay) begins: the run's timing starts here.
typedef void(__cdecl* SimEngine_StartTimingFn)(void);
// What the host captured: debugger output and message boxes.
typedef void(__cdecl* SimEngine_HostDebugFn)(const char* text);
typedef void(__cdecl* SimEngine_HostMessageBoxFn)(const char* caption, const char* text);
}

// The two copies across the boundary, each compiled into the side that makes it: the
// host's into the settings (whose texts stay owned by `options`), the engine's out of them.
inline SimEngineSettings EngineSettingsOf(const sim::RunOptions& options) {
    SimEngineSettings settings = {};
#define SIM_TO_C_TEXT(name, init) settings.name = options.name.c_str();
#define SIM_TO_C_COUNT(name, init) settings.name = options.name;
#define SIM_TO_C_FLAG(name, init) settings.name = options.name ? 1 : 0;
    SIM_RUN_OPTIONS(SIM_TO_C_TEXT, SIM_TO_C_COUNT, SIM_TO_C_FLAG)
#undef SIM_TO_C_TEXT
#undef SIM_TO_C_COUNT
#undef SIM_TO_C_FLAG
    return settings;
}

inline sim::RunOptions RunOptionsOf(const SimEngineSettings& settings) {
    sim::RunOptions options;
#define SIM_FROM_C_TEXT(name, init) options.name = settings.name ? settings.name : "";
#define SIM_FROM_C_COUNT(name, init) options.name = settings.name;
#define SIM_FROM_C_FLAG(name, init) options.name = settings.name != 0;
    SIM_RUN_OPTIONS(SIM_FROM_C_TEXT, SIM_FROM_C_COUNT, SIM_FROM_C_FLAG)
#undef SIM_FROM_C_TEXT
#undef SIM_FROM_C_COUNT
#undef SIM_FROM_C_FLAG
    return options;
}
