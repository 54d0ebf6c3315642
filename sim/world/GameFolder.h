// The folders of one run, and the settings file beside the plugin: made, edited by
// hand and read as the plugin reads it.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// The files a run writes into its folder, beside the game folder. A run removes an
// earlier run's before it begins, so that none passes for its own.
namespace outputs {
constexpr const char* Trace = "trace.jsonl";
constexpr const char* Account = "account.json";
constexpr const char* Report = "report.html";
constexpr const char* Memory = "memory.csv";
constexpr const char* All[] = {Trace, Account, Report, Memory};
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

    // Returns the path of one of the run's outputs.
    std::string Output(const char* name) const { return runDir + "\\" + name; }

    // Returns the path as the run prints it: one inside the run's folder begins with
    // the folder as given and goes on in the separator that uses ('/' or '\').
    std::string Shown(const std::string& path) const;
};

// Makes the run's folders under `runDir`, as given, after removing what an earlier run
// left there: its outputs, and the plugin, its settings file and the writer's temporary
// file in the game folder. Nothing else in the folder is touched. Returns an empty text
// when done, else what went wrong.
std::string PrepareGameFolder(const std::string& runDir, GameFolder& folder);

// Writes the bytes as the whole file; false when it cannot.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Hand edits of the settings file. Each returns a one-line description of what changed.
std::string RewriteSettingsFile(const std::string& iniPath, const std::string& text);
std::string EditSettingsState(const std::string& iniPath, int32_t state);
std::string RemoveSettingsFile(const std::string& iniPath);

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
