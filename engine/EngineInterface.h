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

// This is the platform's module handle (HMODULE), declared without pulling in
// windows.h.
typedef struct HINSTANCE__* ModuleHandle;

extern "C" {
typedef void(__cdecl* NativecallFn)(const char* className, const char* functionName, int argCount,
                                    uint32_t* args, uint32_t* result);
typedef void(__cdecl* RegisterPluginFn)(ModuleHandle plugin);
typedef void(__cdecl* WaitMsFn)(uint32_t ms);
typedef uint32_t(__cdecl* BSStringCreateFn)(const char* text);
typedef void(__cdecl* BSStringFreeFn)(uint32_t handle);
// The required exports that the plugin never calls have this type; only their
// presence matters.
typedef void(__cdecl* UnusedEntryFn)(void);
}

// The engine's exports, one row each, in the order in which the plugin resolves them
// and then tests them: its name and function type. CALLED rows are exports that the
// plugin calls; UNUSED rows are required exports whose presence alone matters.
// Everything else that names the exports expands this list, and the build reads its
// rows to write the stand-in engines' export files (sim/engine/CMakeLists.txt), so a
// row stands on one line.
// clang-format off
#define ENGINE_EXPORTS(CALLED, UNUSED) \
    CALLED(Nativecall, NativecallFn) \
    UNUSED(Obscriptcall, UnusedEntryFn) \
    UNUSED(GetPlayerObjectHandle, UnusedEntryFn) \
    UNUSED(ExecuteConsoleCommand, UnusedEntryFn) \
    UNUSED(GetConsoleSelectedRef, UnusedEntryFn) \
    UNUSED(dyn_cast, UnusedEntryFn) \
    CALLED(RegisterPlugin, RegisterPluginFn) \
    CALLED(WaitMs, WaitMsFn) \
    CALLED(BSString_Create, BSStringCreateFn) \
    CALLED(BSString_Free, BSStringFreeFn)
// clang-format on

#define ENGINE_API_FIELD(name, type) type name;
struct EngineApiTable {
    ENGINE_EXPORTS(ENGINE_API_FIELD, ENGINE_API_FIELD)
};
#undef ENGINE_API_FIELD
