// A stand-in game for the binding tests: it loads Zarvok.asi while another of its
// threads runs, as a game's threads do, and answers the plugin's message box as a
// player would.
//
//   binding-game PLUGIN [ENGINE_FOLDER]
//
// With ENGINE_FOLDER the engine library is not loaded first: it lies in a folder that
// the library search looks in (SetDllDirectoryA). Prints "box: TEXT" for each box it
// answers; once the plugin is loaded, "bound", and "engine loaded" if the engine is,
// then exits 0. A plugin that cannot bind ends the process itself.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The other thread waits and never ends: only the end of the whole process ends it.
// It holds no lock while it waits, so that the process's end cannot wait on it.
DWORD WINAPI Wait(LPVOID started) {
    SetEvent(static_cast<HANDLE>(started));
    Sleep(INFINITE);
    return 0;
}

// The box is answered on the thread that shows it, once it is activated (its text is
// there by then), as the simulator's host answers it.
LRESULT CALLBACK Answer(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        char name[16] = {};
        GetClassNameA(box, name, sizeof name);
        if (std::strcmp(name, "#32770") == 0) {
            char text[2048] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            std::printf("box: %s\n", text);
            std::fflush(stdout);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

// The paths are the tests' own, all ASCII.
int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    if (argc > 2 && !SetDllDirectoryA(argv[2]))
        return 2;
    // The thread must be running before the plugin loads: the plugin's box is shown
    // from DllMain, under the loader lock, which a thread that starts meanwhile waits for.
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(nullptr, 0, Wait, started, 0, nullptr);
    WaitForSingleObject(started, INFINITE);
    SetWindowsHookExA(WH_CBT, Answer, nullptr, GetCurrentThreadId());
    HMODULE plugin = LoadLibraryA(argv[1]);
    if (plugin == nullptr) {
        std::printf("not loaded: error %lu\n", GetLastError());
        return 3;
    }
    std::printf("bound\n");
    if (GetModuleHandleW(L"ScriptDragon.dll") != nullptr)
        std::printf("engine loaded\n");
    std::fflush(stdout);
    return 0;
}
