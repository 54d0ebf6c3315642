// The ScriptDragon engine's exports, declared once for both sides of the seam:
// the plugin resolves them by name, the stand-in engine defines them.
// Every export is cdecl with an undecorated name.
#pragma once

#include <cstdint>

static_assert(sizeof(void*) == 4, "the engine interface passes addresses in four-byte cells");

// The engine (built by whatever compiler its makers chose) calls the plugin's main,
// and Windows' loader its DllMain, with the stack aligned to 4 bytes only, as the
// Win32 ABI allows; GCC's code assumes 16 wherever it keeps SSE values or
// over-aligned data on the stack. Each entry point realigns its own frame, so that
// everything it calls gets the stack GCC expects.
#define PLUGIN_ENTRY_POINT __attribute__((force_align_arg_pointer))

// The platform's module handle (HMODULE), without pulling in windows.h.
typedef struct HINSTANCE__* ModuleHandle;

extern "C" {
typedef void(__cdecl* NativecallFn)(const char* className, const char* functionName, int argCount,
                                    uint32_t* args, uint32_t* result);
typedef void(__cdecl* RegisterPluginFn)(ModuleHandle plugin);
typedef void(__cdecl* WaitMsFn)(uint32_t ms);
typedef uint32_t(__cdecl* BSStringCreateFn)(const char* text);
typedef void(__cdecl* BSStringFreeFn)(uint32_t handle);
// Required exports that the plugin never calls; only their presence matters.
typedef void(__cdecl* UnusedEntryFn)(void);
}

// Export names in the order in which they are resolved and tested.
constexpr int EngineEntryCount = 10;
extern const char* const EngineEntryNames[EngineEntryCount];

struct EngineApiTable {
    NativecallFn Nativecall;
    UnusedEntryFn Obscriptcall;
    UnusedEntryFn GetPlayerObjectHandle;
    UnusedEntryFn ExecuteConsoleCommand;
    UnusedEntryFn GetConsoleSelectedRef;
    UnusedEntryFn dyn_cast;
    RegisterPluginFn RegisterPlugin;
    WaitMsFn WaitMs;
    BSStringCreateFn BSString_Create;
    BSStringFreeFn BSString_Free;
};
