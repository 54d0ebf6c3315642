// The real Zarvok.asi inside a plugin whose end takes its time: the simulator loads
// this as its plugin, and its main runs the real plugin's main, loaded from the path in
// ZARVOK_REAL_PLUGIN. Its DllMain holds the process's exit for 300 ms, so that a
// Ctrl-C can come while the process exits, which otherwise takes a few milliseconds.
#include <windows.h>

#include "engine/EngineInterface.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH)
        Sleep(300);
    return TRUE;
}

// Exported as main (SlowExitPlugin.def), as the real plugin exports its own.
extern "C" PLUGIN_ENTRY_POINT void __cdecl WrapperMain() {
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("ZARVOK_REAL_PLUGIN", path, sizeof path);
    HMODULE real = length > 0 && length < sizeof path ? LoadLibraryA(path) : nullptr;
    auto realMain =
        real ? reinterpret_cast<void(__cdecl*)()>(GetProcAddress(real, "main")) : nullptr;
    if (realMain == nullptr)
        ExitProcess(99); // the test says what it could not load
    realMain();
}
