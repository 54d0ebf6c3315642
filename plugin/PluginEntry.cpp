// At process attach the plugin binds to the engine library, or tells the player and
// ends the game.
#include "plugin/PluginEntry.h"
#include "engine/EngineApi.h"

#include "engine/FormatText.h"

#include <windows.h>

#ifndef ZARVOK_ENGINE_DOWNLOAD_URL
#error "ZARVOK_ENGINE_DOWNLOAD_URL must be set by the build"
#endif

namespace {

const char EngineLibraryName[] = "ScriptDragon.dll";
const char LoadFailureFormat[] =
    "Can't load %s, download latest version from " ZARVOK_ENGINE_DOWNLOAD_URL;
const char MissingEntriesFormat[] =
    "ScriptDragon engine dll `%s` has not all needed functions inside, exiting";
const char FatalErrorCaption[] = "ScriptDragon plugin critical error";

// A process ended by a failed binding exits with 1, not 0, which reads as success.
constexpr UINT FatalExitCode = 1;

template <typename Fn> void Resolve(HMODULE library, const char* name, Fn& entry) {
    entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

} // namespace

void FatalError(const char* format, ...) {
    char text[TextBufferSize];
    va_list args;
    va_start(args, format);
    FormatTextV(text, format, args);
    va_end(args);

    MessageBoxA(nullptr, text, FatalErrorCaption, MB_ICONERROR);
    ExitProcess(FatalExitCode);
}

void BindEngine(ModuleHandle module) {
    HMODULE library = LoadLibraryA(EngineLibraryName);
    if (library == nullptr)
        FatalError(LoadFailureFormat, EngineLibraryName);

#define RESOLVE_ENTRY(name, type) Resolve(library, #name, EngineApi.name);
    // Store every entry before testing any, in table order.
    ENGINE_EXPORTS(RESOLVE_ENTRY, RESOLVE_ENTRY)
#undef RESOLVE_ENTRY

#define ENTRY_ADDRESS(name, type) reinterpret_cast<const void*>(EngineApi.name),
    const void* const resolved[] = {ENGINE_EXPORTS(ENTRY_ADDRESS, ENTRY_ADDRESS)};
#undef ENTRY_ADDRESS
    for (const void* entry : resolved) {
        if (entry == nullptr)
            FatalError(MissingEntriesFormat, EngineLibraryName);
    }

    EngineApi.RegisterPlugin(module);
}

// Binding runs here, under the loader lock, although Windows' guidance keeps
// LoadLibrary and User32 out of DllMain: the engine's plugin model asks for it. The
// engine library is already loaded when its plugins are, so LoadLibraryA only takes
// another reference to it and runs no other library's DllMain; and a plugin that
// cannot bind must stop the game before anything of it runs, its box shown from here.
extern "C" PLUGIN_ENTRY_POINT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        PluginModule = module;
        BindEngine(module);
    }
    return TRUE;
}
