// A stand-in game for the binding tests: it loads Zarvok.asi while another of its
// threads runs, as a game's threads do, and that thread answers the plugin's message
// box as a player would.
//
//   binding-game PLUGIN [ENGINE_FOLDER]
//
// With ENGINE_FOLDER the engine library is not loaded first: it lies in a folder that
// the library search looks in (SetDllDirectoryA). Prints "box: TEXT" for each box it
// answers; once the plugin is loaded, "bound", and "engine loaded" if the engine is,
// then exits 0. A plugin that cannot bind ends the process itself.
#include <windows.h>

#include <cstdio>

namespace {

// The other thread: it never ends, so only the end of the whole process ends it.
DWORD WINAPI AnswerBoxes(LPVOID started) {
    SetEvent(static_cast<HANDLE>(started));
    HWND answered = nullptr;
    for (;;) {
        // A box is read once it shows: its text control is made after the box itself.
        HWND box = FindWindowA("#32770", nullptr);
        char text[2048] = {};
        if (box != nullptr && box != answered && IsWindowVisible(box) &&
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text) > 0) {
            answered = box;
            std::printf("box: %s\n", text);
            std::fflush(stdout);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
        Sleep(10);
    }
}

} // namespace

// The paths are the tests' own, all ASCII.
int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    if (argc > 2 && !SetDllDirectoryA(argv[2]))
        return 2;
    // The thread must be running before the plugin loads: a thread that starts while
    // another holds the loader lock (the plugin's box is shown from DllMain) waits for it.
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(nullptr, 0, AnswerBoxes, started, 0, nullptr);
    WaitForSingleObject(started, INFINITE);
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
