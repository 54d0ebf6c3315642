// zarvok-sim: loads the stand-in engine and then a plugin as the game would, and
// runs the plugin's main on this thread. Message boxes are captured and dismissed,
// debugger output is captured; both are printed as JSON lines and given to the engine.
#include "sim/engine/SimEngineControl.h"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

SimEngine_HostDebugFn EngineDebug = nullptr;
SimEngine_HostMessageBoxFn EngineMessageBox = nullptr;
bool Quiet = false;

void PrintHostEvent(const nlohmann::ordered_json& event) {
    if (Quiet)
        return;
    std::printf("%s\n", event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    std::fflush(stdout);
}

LONG CALLBACK CaptureDebugOutput(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != DBG_PRINTEXCEPTION_C)
        return EXCEPTION_CONTINUE_SEARCH;
    const ULONG_PTR* params = info->ExceptionRecord->ExceptionInformation;
    const std::string text(reinterpret_cast<const char*>(params[1]),
                           params[0] > 0 ? params[0] - 1 : 0);
    PrintHostEvent({{"host", "debug"}, {"text", text}});
    if (EngineDebug)
        EngineDebug(text.c_str());
    return EXCEPTION_CONTINUE_EXECUTION;
}

LRESULT CALLBACK DismissMessageBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char className[64] = {};
        GetClassNameA(window, className, sizeof className);
        if (std::string(className) == "#32770") {
            char caption[1024] = {};
            char text[2048] = {};
            GetWindowTextA(window, caption, sizeof caption);
            GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
            PrintHostEvent({{"host", "message-box"}, {"caption", caption}, {"text", text}});
            if (EngineMessageBox)
                EngineMessageBox(caption, text);
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD WINAPI DoNothing(LPVOID) { return 0; }

void Usage() {
    std::fprintf(stderr,
                 "usage: zarvok-sim [--plugin PATH] [--engine PATH | --no-engine] [--out DIR]\n"
                 "                  [--passes N] [--thread-check] [--quiet] [scenario.toml]\n");
}

} // namespace

int main(int argc, char** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

    std::string pluginPath = "Zarvok.asi";
    std::string enginePath = "engine-full\\ScriptDragon.dll";
    bool loadEngine = true;
    bool threadCheck = false;
    std::vector<const char*> engineArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--plugin" && i + 1 < argc)
            pluginPath = argv[++i];
        else if (arg == "--engine" && i + 1 < argc)
            enginePath = argv[++i];
        else if (arg == "--no-engine")
            loadEngine = false;
        else if (arg == "--thread-check")
            threadCheck = true;
        else if (arg == "--quiet")
            Quiet = true;
        else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else
            engineArgs.push_back(argv[i]);
    }

    AddVectoredExceptionHandler(1, CaptureDebugOutput);
    HHOOK hook = SetWindowsHookExA(WH_CBT, DismissMessageBoxes, nullptr, GetCurrentThreadId());

    if (loadEngine) {
        HMODULE engine = LoadLibraryA(enginePath.c_str());
        if (engine == nullptr) {
            std::fprintf(stderr, "zarvok-sim: cannot load the engine %s (error %lu)\n",
                         enginePath.c_str(), GetLastError());
            return 2;
        }
        auto configure = reinterpret_cast<SimEngine_ConfigureFn>(
            reinterpret_cast<void*>(GetProcAddress(engine, "SimEngine_Configure")));
        EngineDebug = reinterpret_cast<SimEngine_HostDebugFn>(
            reinterpret_cast<void*>(GetProcAddress(engine, "SimEngine_HostDebug")));
        EngineMessageBox = reinterpret_cast<SimEngine_HostMessageBoxFn>(
            reinterpret_cast<void*>(GetProcAddress(engine, "SimEngine_HostMessageBox")));
        if (configure == nullptr) {
            std::fprintf(stderr, "zarvok-sim: %s is not the simulator's engine\n",
                         enginePath.c_str());
            return 2;
        }
        const int rc = configure(static_cast<int>(engineArgs.size()), engineArgs.data());
        if (rc != 0)
            return rc;
    }

    if (GetFileAttributesA(pluginPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "zarvok-sim: no plugin at %s\n", pluginPath.c_str());
        return 2;
    }
    HMODULE plugin = LoadLibraryA(pluginPath.c_str());
    if (plugin == nullptr) {
        std::fprintf(stderr, "zarvok-sim: cannot load the plugin %s (error %lu)\n",
                     pluginPath.c_str(), GetLastError());
        return 2;
    }
    UnhookWindowsHookEx(hook);
    PrintHostEvent({{"host", "loaded"},
                    {"module", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(plugin))}});

    if (threadCheck) {
        // Thread attach and detach notifications reach the plugin's DllMain.
        HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        PrintHostEvent({{"host", "thread-done"}});
        FreeLibrary(plugin);
        PrintHostEvent({{"host", "unloaded"}});
        return 0;
    }

    auto pluginMain = reinterpret_cast<void(__cdecl*)()>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "main")));
    if (pluginMain == nullptr) {
        std::fprintf(stderr, "zarvok-sim: %s exports no main\n", pluginPath.c_str());
        return 2;
    }
    PrintHostEvent({{"host", "main"}});
    pluginMain();
    PrintHostEvent({{"host", "main-returned"}});
    return 4;
}
