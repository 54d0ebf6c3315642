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
#include "sim/host/CheckInput.h"
#include "sim/host/CommandLine.h"
#include "sim/host/ConsoleControl.h"
#include "sim/host/HostCapture.h"
#include "sim/host/Replay.h"
#include "sim/input/Console.h"
#include "sim/input/FilePath.h"
#include "sim/input/OutputFile.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

using sim::BindReplay;
using sim::CheckCommandLine;
using sim::Modules;
using sim::PrintHostEvent;
using sim::RefuseInput;

// What the end of the process needs: the engine's end of the run, and, until main
// begins, the plugin loaded from the game folder and the current directory the host
// started in: a run that leaves nothing removes the plugin's copy and the folders, which
// neither a loaded image nor the current directory may be.
struct Ending {
    SimEngine_EndFn end = nullptr;
    HMODULE pluginBeforeMain = nullptr;
    std::wstring dirBeforeMain;
} ending;

// The plugin and the game folder let go, before main begins.
void LeaveTheGameFolder() {
    if (ending.pluginBeforeMain != nullptr)
        FreeLibrary(ending.pluginBeforeMain);
    if (!ending.dirBeforeMain.empty())
        SetCurrentDirectoryW(ending.dirBeforeMain.c_str());
    ending.pluginBeforeMain = nullptr;
    ending.dirBeforeMain.clear();
}

// The code to end with, once the run has ended as `code` says (SimEngine_EndFn).
int EndRun(int code) {
    LeaveTheGameFolder();
    return ending.end != nullptr ? ending.end(code) : code;
}

// An interrupt before the first pass: the run leaves nothing, and one line says so.
int Interrupted(const char* how) {
    sim::Tell(std::string("zarvok-sim: interrupted ") + how + " before the first pass: no output");
    return SimExit_Interrupted;
}

// Ends the process on a failure of the simulator itself, not of the input or the plugin.
[[noreturn]] void InternalFailure(const std::string& what) {
    sim::Tell("zarvok-sim: internal failure: " + what);
    if (ending.end != nullptr)
        ending.end(SimExit_Internal);
    ExitProcess(SimExit_Internal);
}

// Takes the arguments after the program's name as the user typed them: wmain receives
// the command line in UTF-16, where a narrow main gets it in the ANSI code page, which
// maps letters it lacks to '?' and others to look-alikes ('ｄｅｆａｕｌｔ.toml' to
// 'default.toml', '５' to '5'). Returns an empty text, or why an argument cannot be taken
// as written.
std::string Utf8Arguments(int argc, wchar_t** argv, std::vector<std::string>& args) {
    for (int i = 1; i < argc; ++i) {
        const int length = static_cast<int>(std::wcslen(argv[i]));
        std::string arg(static_cast<size_t>(length) * 3, '\0');
        const int n =
            length == 0
                ? 0
                : WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], length, &arg[0],
                                      static_cast<int>(arg.size()), nullptr, nullptr);
        if (length > 0 && n == 0)
            return "argument " + std::to_string(i) +
                   " cannot be taken as written: it is not Unicode text (a lone surrogate)";
        arg.resize(static_cast<size_t>(n));
        args.push_back(arg);
    }
    return {};
}

template <typename Fn> Fn Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The plugin's main starts at this address, whatever the host's own frames hold and
// wherever the system put the thread's stack: the trace records addresses on the
// plugin's stack (a text argument is the address of the cell that holds the string's
// handle), which so move neither when the host's code changes nor with the size of the
// environment (Wine places the main thread's stack after the process's parameters).
// It is where main began when the traces were first written, 2 KiB below a stack top
// of 0x790000.
constexpr uint32_t MainStackAt = 0x790000 - 2048;
// What the plugin and the engine may use below it, with room to spare.
constexpr uint32_t MainStackRoom = 1024 * 1024;

// Calls the plugin's main with the stack pointer at MainStackAt, less `skew` bytes:
// 16-byte aligned at 0, and off it by the skew, as an engine built with another
// compiler may call it (the Win32 ABI promises only 4-byte alignment). The pages down
// to there are touched first, in order, as a deep call would, so that the system
// commits them, and then `start` begins the run's first pass. False, without calling
// either, when that address is not on this thread's stack with room below it, or the
// host's frames reach that deep already.
bool CallPluginMain(void(__cdecl* entry)(), uint32_t skew, SimEngine_StartTimingFn start) {
    uint32_t now;
    asm volatile("mov %%esp, %0" : "=r"(now));
    MEMORY_BASIC_INFORMATION stack{};
    VirtualQuery(reinterpret_cast<void*>(now), &stack, sizeof stack);
    const uint32_t bottom =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stack.AllocationBase));
    const uint32_t at = MainStackAt - skew;
    if (at >= now || at < bottom + MainStackRoom)
        return false;
    for (uint32_t page = (now & ~4095u) - 4096; page >= (at & ~4095u); page -= 4096)
        static_cast<void>(*reinterpret_cast<volatile const char*>(page));
    if (start != nullptr)
        start();
    asm volatile("mov %%esp, %%esi\n\t"
                 "mov %1, %%esp\n\t"
                 "call *%0\n\t"
                 "mov %%esi, %%esp\n\t"
                 :
                 : "r"(entry), "r"(at)
                 : "esi", "eax", "ecx", "edx", "memory", "cc");
    return true;
}

DWORD WINAPI DoNothing(LPVOID) {
    return 0;
}

struct Engine {
    HMODULE module = nullptr;
    std::string gameDir, pluginDir; // full paths; empty without a scenario
    SimEngine_ShownFn shown = nullptr;

    // The path as the run prints it.
    std::string Shown(const std::string& path) const { return shown ? shown(path.c_str()) : path; }
};

// Loads and configures the engine. From then on interrupts reach its run too, and the
// process ends through its end of the run.
int LoadEngine(const sim::CommandLine& line, const Modules& modules, Engine& engine) {
    engine.module = LoadLibraryW(sim::WidePath(modules.engineFull).c_str());
    if (engine.module == nullptr)
        return RefuseInput("cannot load the engine " + modules.engine + " (error " +
                           std::to_string(GetLastError()) + ")");
    auto configure = Entry<SimEngine_ConfigureFn>(engine.module, "SimEngine_Configure");
    auto gameFolder = Entry<SimEngine_FolderFn>(engine.module, "SimEngine_GameFolder");
    auto pluginFolder = Entry<SimEngine_FolderFn>(engine.module, "SimEngine_PluginFolder");
    auto interrupt = Entry<SimEngine_InterruptFn>(engine.module, "SimEngine_Interrupt");
    auto end = Entry<SimEngine_EndFn>(engine.module, "SimEngine_End");
    engine.shown = Entry<SimEngine_ShownFn>(engine.module, "SimEngine_Shown");
    if (configure == nullptr || gameFolder == nullptr || pluginFolder == nullptr ||
        interrupt == nullptr || end == nullptr || engine.shown == nullptr)
        return RefuseInput(modules.engine + " is not the simulator's engine");
    ending.end = end;
    sim::ForwardInterrupts(interrupt);
    sim::ForwardCaptureTo(
        Entry<SimEngine_HostDebugFn>(engine.module, "SimEngine_HostDebug"),
        Entry<SimEngine_HostMessageBoxFn>(engine.module, "SimEngine_HostMessageBox"));
    if (const char* how = sim::InterruptAsked())
        return Interrupted(how);
    const SimEngineSettings settings = EngineSettingsOf(line);
    const int rc = configure(&settings);
    if (rc == SimExit_Interrupted)
        return Interrupted(sim::InterruptAsked());
    if (rc != SimExit_Done)
        return rc;
    engine.gameDir = gameFolder();
    engine.pluginDir = pluginFolder();
    return SimExit_Done;
}

// Loads the plugin: with a game folder, its copy there, the way an ASI loader does,
// with the current directory at the plugin's folder while loading and the game's after.
int LoadPlugin(const Modules& modules, const Engine& engine, HMODULE& plugin,
               std::string& shownPath) {
    std::string loadPath = modules.pluginFull;
    shownPath = modules.plugin;
    if (!engine.pluginDir.empty()) {
        loadPath = engine.pluginDir + "\\Zarvok.asi";
        shownPath = engine.Shown(loadPath);
        if (!CopyFileW(sim::WidePath(modules.pluginFull).c_str(), sim::WidePath(loadPath).c_str(),
                       FALSE))
            return RefuseInput("cannot copy the plugin to " + shownPath + ": " +
                               sim::SystemReason(GetLastError()));
        ending.dirBeforeMain.assign(GetCurrentDirectoryW(0, nullptr), L'\0');
        ending.dirBeforeMain.resize(GetCurrentDirectoryW(
            static_cast<DWORD>(ending.dirBeforeMain.size()), &ending.dirBeforeMain[0]));
        SetCurrentDirectoryW(sim::WidePath(engine.pluginDir).c_str());
    }
    plugin = LoadLibraryW(sim::WidePath(loadPath).c_str());
    ending.pluginBeforeMain = plugin;
    if (!engine.gameDir.empty())
        SetCurrentDirectoryW(sim::WidePath(engine.gameDir).c_str());
    if (plugin == nullptr)
        return RefuseInput("cannot load the plugin " + shownPath + " (error " +
                           std::to_string(GetLastError()) + ")");
    return SimExit_Done;
}

// Thread attach and detach notifications reach the plugin's DllMain, then it unloads.
int ThreadCheck(HMODULE plugin) {
    HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    PrintHostEvent({{"host", "thread-done"}});
    ending = {ending.end, nullptr, {}};
    FreeLibrary(plugin);
    PrintHostEvent({{"host", "unloaded"}});
    return SimExit_Done;
}

// Each step that may take a while is followed by a look for an interrupt: one that came
// before the first pass ends the run there, and the run leaves nothing.
int Main(int argc, wchar_t** wideArgv) {
    std::vector<std::string> args;
    if (const std::string problem = Utf8Arguments(argc, wideArgv, args); !problem.empty())
        return RefuseInput(problem);
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    sim::CommandLine line;
    const std::string problem =
        sim::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), line);
    if (!problem.empty())
        return RefuseInput(problem);
    if (line.help) {
        sim::PrintUsage(stdout);
        return SimExit_Done;
    }
    // The messages keep every path whole, as given.
    for (const std::string* path :
         {&line.scenarioPath, &line.outDir, &line.replayPath, &line.pluginPath, &line.enginePath})
        sim::KeepWhole(*path);
    Modules modules;
    if (const int rc = CheckCommandLine(line, modules); rc != SimExit_Done)
        return rc;
    sim::SetHostEventsQuiet(line.quiet);

    sim::ReplayTrace trace;
    if (!line.replayPath.empty()) {
        if (!sim::ReadReplayTrace(line.replayPath, trace))
            return SimExit_BadInput;
        if (const int rc = BindReplay(line, trace); rc != SimExit_Done)
            return rc;
    }
    if (const char* how = sim::InterruptAsked())
        return Interrupted(how);

    sim::StartCapture();
    Engine engine;
    if (line.loadEngine)
        if (const int rc = LoadEngine(line, modules, engine); rc != SimExit_Done)
            return rc;
    if (!line.replayPath.empty()) {
        sim::StopCapturingBoxes();
        const sim::ReplayEngine entries = {
            Entry<NativecallFn>(engine.module, "Nativecall"),
            Entry<WaitMsFn>(engine.module, "WaitMs"),
            Entry<BSStringCreateFn>(engine.module, "BSString_Create"),
            Entry<BSStringFreeFn>(engine.module, "BSString_Free"),
            Entry<SimEngine_StartTimingFn>(engine.module, "SimEngine_StartTiming"),
            Entry<SimEngine_EndOfTraceFn>(engine.module, "SimEngine_EndOfTrace")};
        if (const char* how = sim::InterruptAsked())
            return Interrupted(how);
        return sim::PlayReplay(trace, entries);
    }

    HMODULE plugin = nullptr;
    std::string loadPath;
    if (const int rc = LoadPlugin(modules, engine, plugin, loadPath); rc != SimExit_Done)
        return rc;
    sim::StopCapturingBoxes();
    PrintHostEvent({{"host", "loaded"},
                    {"module", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(plugin))}});
    if (line.threadCheck)
        return ThreadCheck(plugin);

    auto pluginMain = Entry<void(__cdecl*)()>(plugin, "main");
    if (pluginMain == nullptr)
        return RefuseInput(loadPath + " exports no main");
    if (const char* how = sim::InterruptAsked())
        return Interrupted(how);
    PrintHostEvent({{"host", "main"}});
    // The first pass begins: an interrupt from here on ends the run at the plugin's next
    // wait, with the account of what ran.
    const Ending beforeMain = ending;
    ending = {ending.end, nullptr, {}};
    const auto start = engine.module == nullptr
                           ? nullptr
                           : Entry<SimEngine_StartTimingFn>(engine.module, "SimEngine_StartTiming");
    if (!CallPluginMain(pluginMain, static_cast<uint32_t>(line.stackSkew), start)) {
        ending = beforeMain;
        return RefuseInput(
            "main cannot start at its fixed place on the stack: the stack lies elsewhere "
            "or the host's frames reach below it");
    }
    PrintHostEvent({{"host", "main-returned"}});
    return SimExit_MainReturned;
}

} // namespace

// wmain, built with -municode: the C runtime reads the command line in UTF-16.
int wmain(int argc, wchar_t** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::set_terminate([] { InternalFailure("the C++ runtime ended the program"); });
    try {
        return EndRun(Main(argc, argv));
    } catch (const std::bad_alloc&) {
        InternalFailure("out of memory");
    } catch (const std::exception& e) {
        InternalFailure(e.what());
    }
}
