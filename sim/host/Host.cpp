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
#include "sim/host/CommandLine.h"
#include "sim/host/ConsoleControl.h"
#include "sim/host/HostCapture.h"
#include "sim/host/Replay.h"
#include "sim/input/Console.h"
#include "sim/input/Echo.h"
#include "sim/input/FilePath.h"
#include "sim/input/Limits.h"
#include "sim/input/MadeBy.h"
#include "sim/input/OutputFile.h"
#include "sim/input/ReadFile.h"
#include "sim/input/Sha256.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

using sim::PrintHostEvent;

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

// Refuses bad input with one message on stderr, whatever the input echoed in it holds.
int Fail(const std::string& text) {
    sim::Tell("zarvok-sim: " + text);
    return SimExit_BadInput;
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

std::string ExeDir() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD n;
    while ((n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()))) ==
           path.size())
        path.resize(path.size() * 2);
    const std::string dir = sim::Utf8Path(path.substr(0, n));
    const size_t slash = dir.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

// The full path, for what is loaded: LoadLibrary looks for a relative name elsewhere
// than in the current directory.
std::string FullPath(const std::string& path) {
    const std::string full = sim::FullPath(path);
    return full.empty() ? path : full;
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

// Says what a scenario or a trace is when it is not a file on a disk, the only kind read:
// a folder, or a device (NUL, CON, \\.\...) or a pipe, which would read as nothing or
// never end. Returns an empty text for a file, or when it cannot be opened (the reader
// says so).
std::string NotAFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(sim::WidePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "a folder";
    HANDLE file =
        CreateFileW(sim::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type == FILE_TYPE_DISK ? std::string() : "a device or a pipe";
}

bool IsImage(const std::string& path) {
    HMODULE image = LoadLibraryExW(sim::WidePath(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (image != nullptr)
        FreeLibrary(image);
    return image != nullptr;
}

// A path that Win32 would take for another file or folder is refused, never followed:
// "--out res." would write into "res". Returns what is wrong, or an empty text.
std::string Rewritten(const std::string& path) {
    return path.empty() ? std::string() : sim::RewrittenPart(path);
}

// The plugin and the engine: as given (or found beside zarvok-sim.exe), for what is
// printed, and in full, for what is loaded.
struct Modules {
    std::string plugin, pluginFull, engine, engineFull;
};

// Checks the command line against itself and the files it names. Paths stay as given:
// the engine makes the full paths it needs, and prints them as given.
int Complete(sim::CommandLine& line, Modules& modules) {
    const bool scenario = !line.scenarioPath.empty();
    if (scenario && !line.hostEvents)
        line.quiet = true;
    if (scenario && !line.loadEngine)
        return Fail("a scenario needs the engine; drop --no-engine");
    if (!line.replayPath.empty() && !scenario)
        return Fail("--replay needs the scenario that made the trace");
    for (const auto& [option, path] :
         {std::pair<const char*, const std::string*>{"--out", &line.outDir},
          {"--plugin", &line.pluginPath},
          {"--engine", &line.enginePath}})
        if (const std::string problem = Rewritten(*path); !problem.empty())
            return Fail(std::string(option) + " " + *path + ": " + problem);
    const std::string exeDir = ExeDir();
    modules.plugin = line.pluginPath.empty() ? exeDir + "Zarvok.asi" : line.pluginPath;
    modules.engine =
        line.enginePath.empty() ? exeDir + "engine-full\\ScriptDragon.dll" : line.enginePath;
    modules.pluginFull = FullPath(modules.plugin);
    modules.engineFull = FullPath(modules.engine);
    sim::KeepWhole(modules.plugin);
    sim::KeepWhole(modules.engine);
    if (scenario) {
        std::string problem = NotAFile(line.scenarioPath);
        if (!problem.empty())
            problem += ", not a scenario file";
        else
            problem = Rewritten(line.scenarioPath);
        if (!problem.empty()) {
            // The refusal takes the scenario reader's form: the file, then what is wrong.
            sim::Tell(line.scenarioPath + ": error: " + problem);
            return SimExit_BadInput;
        }
        if (line.outDir.empty())
            line.outDir = "zarvok-run";
    }
    if (!line.replayPath.empty()) {
        if (const std::string problem = NotAFile(line.replayPath); !problem.empty())
            return Fail("--replay " + line.replayPath + " is " + problem + ", not a trace");
        if (const std::string problem = Rewritten(line.replayPath); !problem.empty())
            return Fail("--replay " + line.replayPath + ": " + problem);
        // Refused here, before the engine makes the run's folder.
        if (!sim::PathExists(line.replayPath))
            return Fail("no trace at " + line.replayPath);
    }
    if (line.loadEngine && !sim::PathExists(modules.engineFull))
        return Fail("no engine at " + modules.engine);
    if (line.replayPath.empty() && !sim::PathExists(modules.pluginFull))
        return Fail("no plugin at " + modules.plugin);
    // A file that is no DLL at all is bad input, refused before the run makes its folder.
    if (line.replayPath.empty() && !line.threadCheck && !IsImage(modules.pluginFull))
        return Fail(modules.plugin + " is not a DLL");
    return SimExit_Done;
}

// A replay is bound to what made its trace: the scenario's bytes and the options that
// change a run; another scenario's trace would read as a plugin that broke every rule.
// A trace from before traces recorded it is replayed unchecked, and a line says so.
int BindReplay(sim::CommandLine& line, const sim::ReplayTrace& trace) {
    if (!trace.bound) {
        line.replayUnbound = true;
        sim::Tell("zarvok-sim: --replay " + line.replayPath +
                  " records nothing of what made it (a trace from before traces did): replayed "
                  "with this scenario and these options unchecked");
        return SimExit_Done;
    }
    std::string bytes;
    // A scenario that cannot be read is refused by the run, which says why.
    if (sim::ReadWholeFile(line.scenarioPath, static_cast<size_t>(sim::limits::ScenarioBytes.value),
                           bytes) != 0)
        return SimExit_Done;
    const sim::MadeBy run{line.scenarioPath, sim::Sha256Hex(bytes), line.passLimit, line.stackSkew};
    if (const std::string problem = sim::MadeByMismatch(line.replayPath, trace.madeBy, run);
        !problem.empty())
        return Fail(problem);
    return SimExit_Done;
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
        return Fail("cannot load the engine " + modules.engine + " (error " +
                    std::to_string(GetLastError()) + ")");
    auto configure = Entry<SimEngine_ConfigureFn>(engine.module, "SimEngine_Configure");
    auto gameFolder = Entry<SimEngine_FolderFn>(engine.module, "SimEngine_GameFolder");
    auto pluginFolder = Entry<SimEngine_FolderFn>(engine.module, "SimEngine_PluginFolder");
    auto interrupt = Entry<SimEngine_InterruptFn>(engine.module, "SimEngine_Interrupt");
    auto end = Entry<SimEngine_EndFn>(engine.module, "SimEngine_End");
    engine.shown = Entry<SimEngine_ShownFn>(engine.module, "SimEngine_Shown");
    if (configure == nullptr || gameFolder == nullptr || pluginFolder == nullptr ||
        interrupt == nullptr || end == nullptr || engine.shown == nullptr)
        return Fail(modules.engine + " is not the simulator's engine");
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
            return Fail("cannot copy the plugin to " + shownPath + ": " +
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
        return Fail("cannot load the plugin " + shownPath + " (error " +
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
        return Fail(problem);
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    sim::CommandLine line;
    const std::string problem =
        sim::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), line);
    if (!problem.empty())
        return Fail(problem);
    if (line.help) {
        sim::PrintUsage(stdout);
        return SimExit_Done;
    }
    // The messages keep every path whole, as given.
    for (const std::string* path :
         {&line.scenarioPath, &line.outDir, &line.replayPath, &line.pluginPath, &line.enginePath})
        sim::KeepWhole(*path);
    Modules modules;
    if (const int rc = Complete(line, modules); rc != SimExit_Done)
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
        return Fail(loadPath + " exports no main");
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
        return Fail("main cannot start at its fixed place on the stack: the stack lies elsewhere "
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
