#include "sim/host/CheckInput.h"

#include "sim/input/Console.h"
#include "sim/input/FilePath.h"
#include "sim/input/Limits.h"
#include "sim/input/MadeBy.h"
#include "sim/input/ReadFile.h"
#include "sim/input/Sha256.h"

#include <windows.h>

#include <string>
#include <utility>

namespace sim {

namespace {

std::string ExeDir() {
    const std::string dir = ModulePath(nullptr);
    const size_t slash = dir.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

// The full path, for what is loaded: LoadLibrary looks for a relative name elsewhere
// than in the current directory.
std::string LoadPath(const std::string& path) {
    const std::string full = FullPath(path);
    return full.empty() ? path : full;
}

// Says what a scenario or a trace is when it is not a file on a disk, the only kind read:
// a folder, or a device (NUL, CON, \\.\...) or a pipe, which would read as nothing or
// never end. Returns an empty text for a file, or when it cannot be opened (the reader
// says so).
std::string NotAFile(const std::string& path) {
    if (IsFolder(path))
        return "a folder";
    HANDLE file =
        CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type == FILE_TYPE_DISK ? std::string() : "a device or a pipe";
}

bool IsImage(const std::string& path) {
    HMODULE image = LoadLibraryExW(WidePath(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (image != nullptr)
        FreeLibrary(image);
    return image != nullptr;
}

// A path that Win32 would take for another file or folder is refused, never followed:
// "--out res." would write into "res". Returns what is wrong, or an empty text.
std::string Rewritten(const std::string& path) {
    return path.empty() ? std::string() : RewrittenPart(path);
}

} // namespace

int RefuseInput(const std::string& text) {
    Tell("zarvok-sim: " + text);
    return SimExit_BadInput;
}

// Checks the command line against itself and the files it names. Paths stay as given:
// the engine makes the full paths it needs, and prints them as given.
int CheckCommandLine(CommandLine& line, Modules& modules) {
    const bool scenario = !line.scenarioPath.empty();
    if (scenario && !line.hostEvents)
        line.quiet = true;
    if (scenario && !line.loadEngine)
        return RefuseInput("a scenario needs the engine; drop --no-engine");
    if (!line.replayPath.empty() && !scenario)
        return RefuseInput("--replay needs the scenario that made the trace");
    for (const auto& [option, path] :
         {std::pair<const char*, const std::string*>{"--out", &line.outDir},
          {"--plugin", &line.pluginPath},
          {"--engine", &line.enginePath}})
        if (const std::string problem = Rewritten(*path); !problem.empty())
            return RefuseInput(std::string(option) + " " + *path + ": " + problem);
    const std::string exeDir = ExeDir();
    modules.plugin = line.pluginPath.empty() ? exeDir + "Zarvok.asi" : line.pluginPath;
    modules.engine =
        line.enginePath.empty() ? exeDir + "engine-full\\ScriptDragon.dll" : line.enginePath;
    modules.pluginFull = LoadPath(modules.plugin);
    modules.engineFull = LoadPath(modules.engine);
    KeepWhole(modules.plugin);
    KeepWhole(modules.engine);
    if (scenario) {
        std::string problem = NotAFile(line.scenarioPath);
        if (!problem.empty())
            problem += ", not a scenario file";
        else
            problem = Rewritten(line.scenarioPath);
        if (!problem.empty()) {
            // The refusal takes the scenario reader's form: the file, then what is wrong.
            Tell(line.scenarioPath + ": error: " + problem);
            return SimExit_BadInput;
        }
        if (line.outDir.empty())
            line.outDir = "zarvok-run";
    }
    if (!line.replayPath.empty()) {
        if (const std::string problem = NotAFile(line.replayPath); !problem.empty())
            return RefuseInput("--replay " + line.replayPath + " is " + problem + ", not a trace");
        if (const std::string problem = Rewritten(line.replayPath); !problem.empty())
            return RefuseInput("--replay " + line.replayPath + ": " + problem);
        // Refused here, before the engine makes the run's folder.
        if (!PathExists(line.replayPath))
            return RefuseInput("no trace at " + line.replayPath);
    }
    if (line.loadEngine && !PathExists(modules.engineFull))
        return RefuseInput("no engine at " + modules.engine);
    if (line.replayPath.empty() && !PathExists(modules.pluginFull))
        return RefuseInput("no plugin at " + modules.plugin);
    // A file that is no DLL at all is bad input, refused before the run makes its folder.
    if (line.replayPath.empty() && !line.threadCheck && !IsImage(modules.pluginFull))
        return RefuseInput(modules.plugin + " is not a DLL");
    return SimExit_Done;
}

// A replay is bound to what made its trace: the scenario's bytes and the options that
// change a run; another scenario's trace would read as a plugin that broke every rule.
// A trace from before traces recorded it is replayed unchecked, and a line says so.
int BindReplay(CommandLine& line, const ReplayTrace& trace) {
    if (!trace.bound) {
        line.replayUnbound = true;
        Tell("zarvok-sim: --replay " + line.replayPath +
             " records nothing of what made it (a trace from before traces did): replayed "
             "with this scenario and these options unchecked");
        return SimExit_Done;
    }
    std::string bytes;
    // A scenario that cannot be read is refused by the run, which says why.
    if (ReadWholeFile(line.scenarioPath, static_cast<size_t>(limits::ScenarioBytes.value), bytes) !=
        0)
        return SimExit_Done;
    const MadeBy run = MadeByOf(line, Sha256Hex(bytes));
    if (const std::string problem = MadeByMismatch(line.replayPath, trace.madeBy, run);
        !problem.empty())
        return RefuseInput(problem);
    return SimExit_Done;
}

} // namespace sim
