// What the simulator host asks of the stand-in engine, beside the engine's own
// exports. Plain C types only: host and engine each carry their own C++ runtime.
#pragma once

extern "C" {
// Sets up the world from the host's command-line arguments (after the program name).
// Returns 0 when the run can start, else the exit code to end with (a message was printed).
typedef int(__cdecl* SimEngine_ConfigureFn)(int argc, const char* const* argv);
// After a successful configure with a scenario: the game's folder (the current
// directory while main runs) and the plugin's folder beneath it; empty without one.
typedef const char*(__cdecl* SimEngine_FolderFn)(void);
// Called right before main (or a replay) begins: the run's timing starts here.
typedef void(__cdecl* SimEngine_StartTimingFn)(void);
// What the host captured: debugger output and message boxes.
typedef void(__cdecl* SimEngine_HostDebugFn)(const char* text);
typedef void(__cdecl* SimEngine_HostMessageBoxFn)(const char* caption, const char* text);
}
