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
#include "sim/host/HostCapture.h"
#include "sim/host/Replay.h"
#include "sim/input/Echo.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace {

using sim::PrintHostEvent;

// Refuses bad input with one line on stderr, whatever the input echoed in it holds.
int Fail(const std::string& text) {
    std::fprintf(stderr, "zarvok-sim: %s\n", sim::Printable(text).c_str());
    return SimExit_BadInput;
}

// Ends the process on a failure of the simulator itself, not of the input or the plugin.
[[noreturn]] void InternalFailure(const std::string& what) {
    std::fprintf(stderr, "zarvok-sim: internal failure: %s\n", sim::Printable(what).c_str());
    std::fflush(stderr);
    ExitProcess(SimExit_Internal);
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

// The plugin's main starts this far below the top of the thread's stack, whatever the
// host's own frames hold: the trace records addresses on the plugin's stack (a text
// argument is the address of the cell that holds the string's handle), which so do
// not move when the host's code changes.
constexpr uint32_t MainStackDepth = 2048;

// Calls the plugin's main with the stack pointer MainStackDepth below the stack's top,
// less `skew` bytes: 16-byte aligned at 0, and off it by the skew, as an engine built
// with another compiler may call it (the Win32 ABI promises only 4-byte alignment).
// False, without calling, when the host's frames reach that deep already.
bool CallPluginMain(void(__cdecl* entry)(), uint32_t skew) {
    uint32_t top, now;
    asm volatile("mov %%fs:4, %0" : "=r"(top)); // the thread's StackBase
    asm volatile("mov %%esp, %0" : "=r"(now));
    const uint32_t at = ((top - MainStackDepth) & ~15u) - skew;
    if (at >= now)
        return false;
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
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "a folder";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type == FILE_TYPE_DISK ? std::string() : "a device or a pipe";
}

bool IsImage(const std::string& path) {
    HMODULE image = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (image != nullptr)
        FreeLibrary(image);
    return image != nullptr;
}

// Checks the command line against itself and the files it names, and makes its paths full.
int Complete(sim::CommandLine& line) {
    const bool scenario = !line.scenarioPath.empty();
    if (scenario && !line.hostEvents)
        line.quiet = true;
    if (scenario && !line.loadEngine)
        return Fail("a scenario needs the engine; drop --no-engine");
    if (!line.replayPath.empty() && !scenario)
        return Fail("--replay needs the scenario that made the trace");
    const std::string exeDir = ExeDir();
    line.pluginPath = FullPath(line.pluginPath.empty() ? exeDir + "Zarvok.asi" : line.pluginPath);
    if (line.enginePath.empty())
        line.enginePath = exeDir + "engine-full\\ScriptDragon.dll";
    if (scenario) {
        line.scenarioPath = FullPath(line.scenarioPath);
        if (const std::string problem = NotAFile(line.scenarioPath); !problem.empty()) {
            // The refusal takes the scenario reader's form: the file, then what is wrong.
            std::fprintf(stderr, "%s: error: %s, not a scenario file\n",
                         sim::Printable(line.scenarioPath).c_str(), problem.c_str());
            return SimExit_BadInput;
        }
        if (line.outDir.empty())
            line.outDir = "zarvok-run";
    }
    if (!line.outDir.empty())
        line.outDir = FullPath(line.outDir);
    if (!line.replayPath.empty()) {
        line.replayPath = FullPath(line.replayPath);
        if (const std::string problem = NotAFile(line.replayPath); !problem.empty())
            return Fail("--replay " + line.replayPath + " is " + problem + ", not a trace");
    }
    if (line.loadEngine && !Exists(line.enginePath))
        return Fail("no engine at " + line.enginePath);
    if (line.replayPath.empty() && !Exists(line.pluginPath))
        return Fail("no plugin at " + line.pluginPath);
    // A file that is no DLL at all is bad input, refused before the run makes its folder.
    if (line.replayPath.empty() && !line.threadCheck && !IsImage(line.pluginPath))
        return Fail(line.pluginPath + " is not a DLL");
    return SimExit_Done;
}

struct Engine {
    HMODULE module = nullptr;
    std::string gameDir, pluginDir; // empty without a scenario
};

// Loads and configures the engine.
int LoadEngine(const sim::CommandLine& line, Engine& engine) {
    engine.module = LoadLibraryA(line.enginePath.c_str());
    if (engine.module == nullptr)
        return Fail("cannot load the engine " + line.enginePath + " (error " +
                    std::to_string(GetLastError()) + ")");
    auto configure = Entry<SimEngine_ConfigureFn>(engine.module, "SimEngine_Configure");
    auto gameFolder = Entry<SimEngine_FolderFn>(engine.module, "SimEngine_GameFolder");
    auto pluginFolder = Entry<SimEngine_FolderFn>(engine.module, "SimEngine_PluginFolder");
    if (configure == nullptr || gameFolder == nullptr || pluginFolder == nullptr)
        return Fail(line.enginePath + " is not the simulator's engine");
    sim::ForwardCaptureTo(
        Entry<SimEngine_HostDebugFn>(engine.module, "SimEngine_HostDebug"),
        Entry<SimEngine_HostMessageBoxFn>(engine.module, "SimEngine_HostMessageBox"));
    const SimEngineSettings settings = EngineSettingsOf(line);
    const int rc = configure(&settings);
    if (rc != SimExit_Done)
        return rc;
    engine.gameDir = gameFolder();
    engine.pluginDir = pluginFolder();
    return SimExit_Done;
}

// Loads the plugin: with a game folder, its copy there, the way an ASI loader does,
// with the current directory at the plugin's folder while loading and the game's after.
int LoadPlugin(const sim::CommandLine& line, const Engine& engine, HMODULE& plugin,
               std::string& loadPath) {
    loadPath = line.pluginPath;
    if (!engine.pluginDir.empty()) {
        loadPath = engine.pluginDir + "\\Zarvok.asi";
        if (!CopyFileA(line.pluginPath.c_str(), loadPath.c_str(), FALSE))
            return Fail("cannot copy the plugin to " + loadPath + " (error " +
                        std::to_string(GetLastError()) + ")");
        SetCurrentDirectoryA(engine.pluginDir.c_str());
    }
    plugin = LoadLibraryA(loadPath.c_str());
    if (!engine.gameDir.empty())
        SetCurrentDirectoryA(engine.gameDir.c_str());
    if (plugin == nullptr)
        return Fail("cannot load the plugin " + loadPath + " (error " +
                    std::to_string(GetLastError()) + ")");
    return SimExit_Done;
}

// Thread attach and detach notifications reach the plugin's DllMain, then it unloads.
int ThreadCheck(HMODULE plugin) {
    HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    PrintHostEvent({{"host", "thread-done"}});
    FreeLibrary(plugin);
    PrintHostEvent({{"host", "unloaded"}});
    return SimExit_Done;
}

int Main(int argc, char** argv) {
    sim::CommandLine line;
    const std::string problem = sim::ParseCommandLine(argc - 1, argv + 1, line);
    if (!problem.empty())
        return Fail(problem);
    if (line.help) {
        sim::PrintUsage(stdout);
        return SimExit_Done;
    }
    if (const int rc = Complete(line); rc != SimExit_Done)
        return rc;
    sim::SetHostEventsQuiet(line.quiet);

    sim::StartCapture();
    Engine engine;
    if (line.loadEngine)
        if (const int rc = LoadEngine(line, engine); rc != SimExit_Done)
            return rc;
    if (!line.replayPath.empty()) {
        sim::StopCapturingBoxes();
        const sim::ReplayEngine entries = {
            Entry<NativecallFn>(engine.module, "Nativecall"),
            Entry<WaitMsFn>(engine.module, "WaitMs"),
            Entry<BSStringCreateFn>(engine.module, "BSString_Create"),
            Entry<BSStringFreeFn>(engine.module, "BSString_Free"),
            Entry<SimEngine_StartTimingFn>(engine.module, "SimEngine_StartTiming")};
        return sim::Replay(line.replayPath, entries);
    }

    HMODULE plugin = nullptr;
    std::string loadPath;
    if (const int rc = LoadPlugin(line, engine, plugin, loadPath); rc != SimExit_Done)
        return rc;
    sim::StopCapturingBoxes();
    PrintHostEvent({{"host", "loaded"},
                    {"module", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(plugin))}});
    if (line.threadCheck)
        return ThreadCheck(plugin);

    auto pluginMain = Entry<void(__cdecl*)()>(plugin, "main");
    if (pluginMain == nullptr)
        return Fail(loadPath + " exports no main");
    PrintHostEvent({{"host", "main"}});
    if (engine.module != nullptr)
        if (auto start = Entry<SimEngine_StartTimingFn>(engine.module, "SimEngine_StartTiming"))
            start();
    if (!CallPluginMain(pluginMain, line.stackSkew))
        return Fail("the host's own frames reach below where main starts: raise MainStackDepth");
    PrintHostEvent({{"host", "main-returned"}});
    return SimExit_MainReturned;
}

} // namespace

int main(int argc, char** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::set_terminate([] { InternalFailure("the C++ runtime ended the program"); });
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        InternalFailure("out of memory");
    } catch (const std::exception& e) {
        InternalFailure(e.what());
    }
}
