// What the simulator host asks of the stand-in engine, beside the engine's own
// exports. Only plain C types cross: host and engine each carry their own C++ runtime.
#pragma once

#include "sim/input/ExitCodes.h"
#include "sim/input/RunOptions.h"

extern "C" {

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
// with: bad input (a message on stderr says why), or an interrupt that came before the first
// pass (the host says so). Then the run has left nothing.
typedef int(__cdecl* SimEngine_ConfigureFn)(const struct SimEngineSettings* settings);
// Asks the run to end at its next wait, as interrupted `how` ("by Ctrl-C", a text that
// lives as long as the process). Safe from any thread, also before the configure.
typedef void(__cdecl* SimEngine_InterruptFn)(const char* how);
// The host is ending the process with `code` before the run's own end: before the first
// pass a refusal (2) or an interrupt (130) leaves nothing of the run; else the record of
// what ran is kept. Returns the code to end with, which is 7 when the record could not
// be written (a message on stderr says so).
typedef int(__cdecl* SimEngine_EndFn)(int code);
// After a successful configure with a scenario: the game's folder (the current
// directory while main runs) and the plugin's folder beneath it, as full UTF-8 paths;
// empty without one.
typedef const char*(__cdecl* SimEngine_FolderFn)(void);
// Returns a path inside the run's folder as the run prints it: beginning with the folder
// as the command line gave it. Good until the next call.
typedef const char*(__cdecl* SimEngine_ShownFn)(const char* path);
// A replay's trace is over before the run: the run ends there, as the recorded run was
// interrupted (`recorded`, the trace's last note: "interrupted by Ctrl-C"), or, with an
// empty text, as a trace that ended first; with its account. Returns the exit code.
typedef int(__cdecl* SimEngine_EndOfTraceFn)(const char* recorded);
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
