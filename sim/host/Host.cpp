// zarvok-sim: loads the stand-in engine and then a plugin as the game would, and
// runs the plugin's main on this thread. Message boxes are captured and dismissed,
// debugger output is captured; both are given to the engine and, as JSON lines, printed.
//
// With a scenario the engine plays it: the plugin is copied into a fresh game folder
// beside the scenario's Zarvok.ini and loaded from there, while the process's current
// directory is the game's folder, not the plugin's. --replay plays a recorded trace's
// calls straight into the engine instead of loading the plugin.
#include "engine/EngineInterface.h"
#include "sim/engine/SimEngineControl.h"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

SimEngine_HostDebugFn EngineDebug = nullptr;
SimEngine_HostMessageBoxFn EngineMessageBox = nullptr;
SimEngine_StartTimingFn EngineStartTiming = nullptr;
bool Quiet = false;

void PrintHostEvent(const nlohmann::ordered_json& event) {
    if (Quiet)
        return;
    std::printf("%s\n",
                event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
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

// Calls the plugin's main with the stack pointer `skew` bytes below a 16-byte boundary
// at the call, as an engine built with another compiler may: the Win32 ABI promises
// only 4-byte alignment.
void CallWithStackSkew(void(__cdecl* entry)(), uint32_t skew) {
    asm volatile("mov %%esp, %%esi\n\t"
                 "and $-16, %%esp\n\t"
                 "sub %1, %%esp\n\t"
                 "call *%0\n\t"
                 "mov %%esi, %%esp\n\t"
                 :
                 : "r"(entry), "r"(skew)
                 : "esi", "eax", "ecx", "edx", "memory", "cc");
}

DWORD WINAPI DoNothing(LPVOID) {
    return 0;
}

void Usage(FILE* to) {
    std::fprintf(
        to, "usage: zarvok-sim [scenario.toml] [options]\n"
            "\n"
            "Plays a scenario around the real Zarvok.asi and prints an account of what it did;\n"
            "writes trace.jsonl, account.json and report.html into the output folder.\n"
            "\n"
            "  --out DIR        output folder (default: zarvok-run); the game folder is DIR\\game\n"
            "  --realtime       pace the run with real sleeps, for watching\n"
            "  --passes N       end after N passes instead of the scenario's end\n"
            "  --plugin PATH    the plugin to load (default: Zarvok.asi beside zarvok-sim.exe)\n"
            "  --engine PATH    the engine (default: engine-full\\ScriptDragon.dll beside it)\n"
            "  --no-engine      load no engine at all (the plugin's binding then fails)\n"
            "  --host-events    print the host's JSON lines also with a scenario\n"
            "  --quiet          print no host JSON lines\n"
            "  --no-trace       write no trace.jsonl\n"
            "  --no-report      no account, account.json or report.html\n"
            "  --bench          print the run's timing as one JSON line at the end\n"
            "  --linear-scan    answer FindClosestActor by a plain scan instead of the grid\n"
            "  --check-index    answer it both ways and record an engine error where they differ\n"
            "  --memory-every N sample the process's private bytes every N passes (default 10)\n"
            "  --warm-up N      passes before the memory counts as warmed up\n"
            "  --replay TRACE   replay a trace's engine calls without the plugin\n"
            "  --thread-check   start and end a thread, unload the plugin, and stop\n"
            "  --stack-skew N   enter main with the stack N bytes (0-15) off 16-byte alignment\n"
            "\n"
            "Exit codes: 0 done, 2 bad input or a missing file, 3 engine errors during the run.\n");
}

std::string ExeDir() {
    char path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path, n);
    const size_t slash = dir.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string FullPath(const std::string& path) {
    char buffer[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    return n == 0 || n >= sizeof buffer ? path : std::string(buffer, n);
}

template <typename Fn> Fn Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// --- Replay --------------------------------------------------------------------------

struct ReplayOp {
    enum Kind { Call, Create, Free, Wait } kind = Call;
    int className = 0, functionName = 0, text = -1;
    int count = 0;
    uint32_t cells[8] = {};
    uint32_t value = 0; // Create/Free: the recorded handle; Wait: milliseconds
};

int Replay(HMODULE engine, const std::string& tracePath) {
    std::ifstream in(tracePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zarvok-sim: cannot read the trace %s\n", tracePath.c_str());
        return 2;
    }
    std::vector<std::string> names;
    std::map<std::string, int> index;
    auto intern = [&](const std::string& s) {
        auto it = index.find(s);
        if (it != index.end())
            return it->second;
        names.push_back(s);
        return index[s] = static_cast<int>(names.size() - 1);
    };
    std::vector<ReplayOp> ops;
    std::string line;
    size_t lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty())
            continue;
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(line);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zarvok-sim: %s:%zu: not a trace line: %s\n", tracePath.c_str(),
                         lineNo, e.what());
            return 2;
        }
        const std::string kind = j.value("kind", "");
        ReplayOp op;
        if (kind == "call") {
            op.kind = ReplayOp::Call;
            op.className = intern(j["class"].get<std::string>());
            op.functionName = intern(j["function"].get<std::string>());
            op.count = j["count"].get<int>();
            const auto& cells = j["cells"];
            for (size_t i = 0; i < cells.size() && i < 8; ++i)
                op.cells[i] = cells[i].get<uint32_t>();
            if (j.contains("text"))
                op.text = intern(j["text"].get<std::string>());
        } else if (kind == "string-create") {
            op.kind = ReplayOp::Create;
            op.text = intern(j["text"].get<std::string>());
            op.value = j["handle"].get<uint32_t>();
        } else if (kind == "string-free") {
            op.kind = ReplayOp::Free;
            op.value = j["handle"].get<uint32_t>();
        } else if (kind == "wait") {
            op.kind = ReplayOp::Wait;
            op.value = j["ms"].get<uint32_t>();
        } else
            continue;
        ops.push_back(op);
    }
    auto nativecall = Entry<NativecallFn>(engine, "Nativecall");
    auto waitMs = Entry<WaitMsFn>(engine, "WaitMs");
    auto create = Entry<BSStringCreateFn>(engine, "BSString_Create");
    auto release = Entry<BSStringFreeFn>(engine, "BSString_Free");
    if (!nativecall || !waitMs || !create || !release) {
        std::fprintf(stderr, "zarvok-sim: the engine lacks the exports a replay needs\n");
        return 2;
    }
    if (EngineStartTiming)
        EngineStartTiming();
    std::map<uint32_t, uint32_t> handles; // recorded handle -> this run's
    uint32_t textCell = 0;
    uint32_t cells[8];
    uint32_t result = 0;
    for (const ReplayOp& op : ops) {
        switch (op.kind) {
        case ReplayOp::Create:
            textCell = create(names[static_cast<size_t>(op.text)].c_str());
            handles[op.value] = textCell;
            break;
        case ReplayOp::Free: {
            auto it = handles.find(op.value);
            release(it == handles.end() ? op.value : it->second);
            if (it != handles.end())
                handles.erase(it);
            break;
        }
        case ReplayOp::Wait:
            waitMs(op.value);
            break;
        case ReplayOp::Call:
            for (int i = 0; i < 8; ++i)
                cells[i] = op.cells[i];
            if (op.text >= 0)
                cells[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&textCell));
            nativecall(names[static_cast<size_t>(op.className)].c_str(),
                       names[static_cast<size_t>(op.functionName)].c_str(), op.count, cells,
                       &result);
            break;
        }
    }
    std::fprintf(stderr, "zarvok-sim: the trace ended before the run did\n");
    return 5;
}

} // namespace

int main(int argc, char** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

    const std::string exeDir = ExeDir();
    std::string pluginPath = exeDir + "Zarvok.asi";
    std::string enginePath = exeDir + "engine-full\\ScriptDragon.dll";
    std::string replayPath;
    bool loadEngine = true;
    bool threadCheck = false;
    bool hostEvents = false;
    long stackSkew = -1;
    bool scenario = false;
    std::vector<std::string> engineArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--plugin" && hasValue)
            pluginPath = argv[++i];
        else if (arg == "--engine" && hasValue)
            enginePath = argv[++i];
        else if (arg == "--replay" && hasValue)
            replayPath = FullPath(argv[++i]);
        else if (arg == "--no-engine")
            loadEngine = false;
        else if (arg == "--thread-check")
            threadCheck = true;
        else if (arg == "--quiet")
            Quiet = true;
        else if (arg == "--host-events")
            hostEvents = true;
        else if (arg == "--stack-skew" && hasValue) {
            char* end = nullptr;
            stackSkew = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || stackSkew < 0 || stackSkew > 15) {
                std::fprintf(stderr, "zarvok-sim: --stack-skew takes 0 to 15 bytes\n");
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if ((arg == "--passes" || arg == "--out" || arg == "--memory-every" ||
                    arg == "--warm-up") &&
                   hasValue) {
            engineArgs.push_back(arg);
            engineArgs.push_back(arg == "--out" ? FullPath(argv[++i]) : argv[++i]);
        } else if (arg.rfind("--", 0) == 0)
            engineArgs.push_back(arg);
        else {
            scenario = true;
            engineArgs.push_back(FullPath(arg));
        }
    }
    if (scenario && !hostEvents)
        Quiet = true;
    if (scenario && !loadEngine) {
        std::fprintf(stderr, "zarvok-sim: a scenario needs the engine; drop --no-engine\n");
        return 2;
    }
    if (!replayPath.empty() && !scenario) {
        std::fprintf(stderr, "zarvok-sim: --replay needs the scenario that made the trace\n");
        return 2;
    }
    pluginPath = FullPath(pluginPath);
    if (loadEngine && !Exists(enginePath)) {
        std::fprintf(stderr, "zarvok-sim: no engine at %s\n", enginePath.c_str());
        return 2;
    }
    if (replayPath.empty() && !Exists(pluginPath)) {
        std::fprintf(stderr, "zarvok-sim: no plugin at %s\n", pluginPath.c_str());
        return 2;
    }

    AddVectoredExceptionHandler(1, CaptureDebugOutput);
    HHOOK hook = SetWindowsHookExA(WH_CBT, DismissMessageBoxes, nullptr, GetCurrentThreadId());

    HMODULE engine = nullptr;
    std::string gameDir, pluginDir;
    if (loadEngine) {
        engine = LoadLibraryA(enginePath.c_str());
        if (engine == nullptr) {
            std::fprintf(stderr, "zarvok-sim: cannot load the engine %s (error %lu)\n",
                         enginePath.c_str(), GetLastError());
            return 2;
        }
        auto configure = Entry<SimEngine_ConfigureFn>(engine, "SimEngine_Configure");
        EngineDebug = Entry<SimEngine_HostDebugFn>(engine, "SimEngine_HostDebug");
        EngineMessageBox = Entry<SimEngine_HostMessageBoxFn>(engine, "SimEngine_HostMessageBox");
        EngineStartTiming = Entry<SimEngine_StartTimingFn>(engine, "SimEngine_StartTiming");
        auto gameFolder = Entry<SimEngine_FolderFn>(engine, "SimEngine_GameFolder");
        auto pluginFolder = Entry<SimEngine_FolderFn>(engine, "SimEngine_PluginFolder");
        if (configure == nullptr || gameFolder == nullptr || pluginFolder == nullptr) {
            std::fprintf(stderr, "zarvok-sim: %s is not the simulator's engine\n",
                         enginePath.c_str());
            return 2;
        }
        std::vector<const char*> args;
        for (const std::string& a : engineArgs)
            args.push_back(a.c_str());
        const int rc = configure(static_cast<int>(args.size()), args.data());
        if (rc != 0)
            return rc;
        gameDir = gameFolder();
        pluginDir = pluginFolder();
    }

    if (!replayPath.empty()) {
        UnhookWindowsHookEx(hook);
        return Replay(engine, replayPath);
    }

    std::string loadPath = pluginPath;
    if (!pluginDir.empty()) {
        // The game's copy of the plugin, loaded the way an ASI loader does: with the
        // current directory at the plugin's folder while loading, and the game's after.
        loadPath = pluginDir + "\\Zarvok.asi";
        if (!CopyFileA(pluginPath.c_str(), loadPath.c_str(), FALSE)) {
            std::fprintf(stderr, "zarvok-sim: cannot copy the plugin to %s (error %lu)\n",
                         loadPath.c_str(), GetLastError());
            return 2;
        }
        SetCurrentDirectoryA(pluginDir.c_str());
    }
    HMODULE plugin = LoadLibraryA(loadPath.c_str());
    if (!gameDir.empty())
        SetCurrentDirectoryA(gameDir.c_str());
    if (plugin == nullptr) {
        std::fprintf(stderr, "zarvok-sim: cannot load the plugin %s (error %lu)\n",
                     loadPath.c_str(), GetLastError());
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

    auto pluginMain = Entry<void(__cdecl*)()>(plugin, "main");
    if (pluginMain == nullptr) {
        std::fprintf(stderr, "zarvok-sim: %s exports no main\n", loadPath.c_str());
        return 2;
    }
    PrintHostEvent({{"host", "main"}});
    if (EngineStartTiming)
        EngineStartTiming();
    if (stackSkew >= 0)
        CallWithStackSkew(pluginMain, static_cast<uint32_t>(stackSkew));
    else
        pluginMain();
    PrintHostEvent({{"host", "main-returned"}});
    return 4;
}
