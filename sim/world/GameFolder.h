// The folders of one run, and the settings file beside the plugin: made, edited by
// hand and read as the plugin reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The files a run writes into its folder, beside the game folder. A run removes an
// earlier run's before it begins, so that none passes for its own.
namespace outputs {
constexpr const char* Trace = "trace.jsonl";
constexpr const char* Account = "account.json";
constexpr const char* Report = "report.html";
constexpr const char* Memory = "memory.csv";
constexpr const char* All[] = {Trace, Account, Report, Memory};
// The file a run holds locked while it uses the folder; it goes when the run ends, and
// one left by a run that was ended is taken over.
constexpr const char* Lock = "zarvok-sim.lock";
} // namespace outputs

// The paths are UTF-8. The run uses them full, since the current directory changes
// while it plays; it prints them as the command line gave the run's folder (Shown).
struct GameFolder {
    std::string runDir;       // the run's output: trace, account, report
    std::string gameDir;      // the game's folder: the process's current directory while main runs
    std::string pluginDir;    // where Zarvok.asi and its Zarvok.ini lie
    std::string iniPath;      // pluginDir\Zarvok.ini
    std::string strayIniPath; // gameDir\Zarvok.ini: a settings file the plugin would never read
    std::string givenRunDir;  // the run's folder as the command line gave it
    std::vector<std::string> madeDirs; // the folders this run made, the outermost first
    void* lock = nullptr;              // the locked file that keeps other runs out

    // Returns the path of one of the run's outputs.
    std::string Output(const char* name) const { return runDir + "\\" + name; }

    // Returns the path as the run prints it: one inside the run's folder begins with
    // the folder as given and goes on in the separator that uses ('/' or '\').
    std::string Shown(const std::string& path) const;
};

// Takes the run's folder `runDir`, as given, and makes the run's folders in it, after
// removing what an earlier run left there: its outputs (also under their temporary
// names), and the plugin, its settings file and the writer's temporary file in the game
// folder. Nothing else in the folder is touched. The folder is taken first, by a lock
// on a file in it that holds across processes and Wine prefixes: a folder that another
// run holds is refused before anything is removed. Returns an empty text when done,
// else what went wrong; then only what this call made is left, and nothing is held.
std::string PrepareGameFolder(const std::string& runDir, GameFolder& folder);

// Removes what the run made: its files under the names a run writes, and the folders it
// made, unless something else came into them. Then lets the folder go.
void DiscardGameFolder(GameFolder& folder);
// Lets the folder go to another run; the lock's file goes with it.
void ReleaseGameFolder(GameFolder& folder);

// A hand edit of the settings file: a one-line description of what changed, and the
// system's error code when the file could not be changed (0 when it was).
struct HandEdit {
    std::string what;
    unsigned long error = 0;
};
HandEdit RewriteSettingsFile(const std::string& iniPath, const std::string& text);
HandEdit EditSettingsState(const std::string& iniPath, int32_t state);
HandEdit RemoveSettingsFile(const std::string& iniPath);

// Reads "state" or "key" of section "main" as the plugin reads them: by the platform's
// own profile reader, the simulator's one reader of a settings file. The world's notes
// of these values are what the account judges the plugin's toggles by, so they must be
// what the plugin itself reads, and a parser of ours would be a second model of the
// platform's rules (a byte-order mark, lines ended by CR alone, quotes, "0x" and other
// prefixes, the code page): one such parser read five of twenty hand-written files
// otherwise.
int32_t ReadSettingsInt(const std::string& iniPath, const char* key);

// Returns the key the plugin polls: the low byte of "key" (a virtual-key code is a byte).
uint8_t ReadHotkey(const std::string& iniPath);

// Reads the hotkey of a settings text that no game folder holds yet, by the same reader,
// from a copy in the temporary folder: a scenario is refused before any folder is made.
// Returns an empty text when read, else what went wrong.
std::string ReadHotkeyOfText(const std::string& text, uint8_t& hotkey);

} // namespace sim
