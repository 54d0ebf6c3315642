// The stand-in ScriptDragon engine: the engine's exports and the simulator's control
// exports, each handed to the one run of this process (sim/run). The run ends inside
// WaitMs(0) once the scenario's time or passes are done.
#include "engine/EngineInterface.h"
#include "sim/engine/SimEngineControl.h"
#include "sim/input/Console.h"
#include "sim/input/Echo.h"
#include "sim/run/Run.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <type_traits>

namespace {

// Set once the process is to end with a code of the simulator's own: the run's record
// is then in hand, and its end at the engine's unloading has nothing more to do.
std::atomic<bool> ending{false};

[[noreturn]] void EndProcess(int code) {
    ending.store(true);
    ExitProcess(static_cast<UINT>(code));
}

// A failure of the simulator itself: one line, and the process ends with its own code.
// Nothing may cross the exports unwinding: the plugin's frames have no unwind tables,
// and the host's runtime is not the engine's.
[[noreturn]] void InternalFailure(const char* what) {
    sim::Tell(std::string("zarvok-sim: internal failure: ") + what);
    EndProcess(SimExit_Internal);
}

template <typename Fn> auto Guarded(Fn fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        InternalFailure("out of memory");
    } catch (const std::exception& e) {
        InternalFailure(e.what());
    } catch (...) {
        InternalFailure("an exception of no known kind");
    }
}

sim::Run& TheRun() {
    // Never destroyed: the process ends inside a wait, once the run has written its files.
    static sim::Run* run = new sim::Run;
    return *run;
}

sim::World& TheWorld() {
    return TheRun().GetWorld();
}

} // namespace

// A run that ends otherwise (the plugin ends the process) still leaves its record; a
// record that cannot be written ends the process with that code instead, which wins
// over the plugin's.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        std::set_terminate([] { InternalFailure("the C++ runtime ended the run"); });
    if (reason == DLL_PROCESS_DETACH && !ending.load())
        if (Guarded([] { return TheRun().Abandon(); }) == SimExit_WriteFailed)
            TerminateProcess(GetCurrentProcess(), SimExit_WriteFailed);
    return TRUE;
}

extern "C" {

void __cdecl Nativecall(const char* className, const char* functionName, int argCount,
                        uint32_t* args, uint32_t* result) {
    Guarded([&] { TheWorld().Nativecall(className, functionName, argCount, args, result); });
}

void __cdecl RegisterPlugin(ModuleHandle plugin) {
    Guarded([&] { TheWorld().RegisterPlugin(plugin); });
}

void __cdecl WaitMs(uint32_t ms) {
    if (!Guarded([&] { return TheRun().WaitMs(ms); }))
        return;
    EndProcess(Guarded([] { return TheRun().Finish(); }));
}

uint32_t __cdecl BSString_Create(const char* text) {
    return Guarded([&] { return TheWorld().StringCreate(text); });
}

void __cdecl BSString_Free(uint32_t handle) {
    Guarded([&] { TheWorld().StringFree(handle); });
}

// The plugin must never call the required exports that it does not use: each one
// that is called leaves a note.
#define NOTED_EXPORT(name, type)                                                                   \
    void __cdecl name() {                                                                          \
        TheWorld().RecordNote(#name " called");                                                    \
    }
#define NOT_HERE(name, type)
ENGINE_EXPORTS(NOT_HERE, NOTED_EXPORT)
#undef NOTED_EXPORT
#undef NOT_HERE

// Every export of the engine's list is defined here with the list's type.
#define SAME_TYPE(name, type)                                                                      \
    static_assert(std::is_same<decltype(&name), type>::value, #name " has the engine's type");
ENGINE_EXPORTS(SAME_TYPE, SAME_TYPE)
#undef SAME_TYPE

// The simulator's control exports, exported by their attribute in every variant; the
// engine's exports come from the variant's export file.
__declspec(dllexport) int __cdecl SimEngine_Configure(const SimEngineSettings* settings) {
    return Guarded([&] { return TheRun().Configure(RunOptionsOf(*settings)); });
}

__declspec(dllexport) void __cdecl SimEngine_Interrupt(const char* how) {
    TheRun().Interrupt(how);
}

__declspec(dllexport) int __cdecl SimEngine_End(int code) {
    const int end = Guarded([&] { return TheRun().End(code); });
    ending.store(true);
    return end;
}

__declspec(dllexport) int __cdecl SimEngine_EndOfTrace(const char* recorded) {
    const int code = Guarded([&] { return TheRun().EndOfTrace(recorded ? recorded : ""); });
    ending.store(true);
    return code;
}

__declspec(dllexport) void __cdecl SimEngine_StartTiming(void) {
    Guarded([] { TheRun().StartTiming(); });
}

__declspec(dllexport) const char* __cdecl SimEngine_GameFolder(void) {
    return TheRun().Folder().gameDir.c_str();
}
__declspec(dllexport) const char* __cdecl SimEngine_PluginFolder(void) {
    return TheRun().Folder().pluginDir.c_str();
}
__declspec(dllexport) const char* __cdecl SimEngine_Shown(const char* path) {
    static std::string shown;
    Guarded([&] { shown = TheRun().Folder().Shown(path); });
    return shown.c_str();
}

__declspec(dllexport) void __cdecl SimEngine_HostDebug(const char* text) {
    Guarded([&] { TheWorld().RecordDebug(text); });
}

__declspec(dllexport) void __cdecl SimEngine_HostMessageBox(const char* caption, const char* text) {
    Guarded([&] { TheWorld().RecordMessageBox(caption, text); });
}

} // extern "C"
