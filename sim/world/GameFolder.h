// The folders of one run, and the settings file beside the plugin: made, edited by
// hand and read as the plugin reads it.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct GameFolder {
    std::string runDir;       // the run's output: trace, account, report
    std::string gameDir;      // the game's folder: the process's current directory while main runs
    std::string pluginDir;    // where Zarvok.asi and its Zarvok.ini lie
    std::string iniPath;      // pluginDir\Zarvok.ini
    std::string strayIniPath; // gameDir\Zarvok.ini: a settings file the plugin would never read
};

bool PathExists(const std::string& path);

// Makes the run's folders (emptied of an earlier run's game files) under `runDir`, a
// full path. Returns an empty text when done, else what went wrong.
std::string PrepareGameFolder(const std::string& runDir, GameFolder& folder);

// Writes the bytes as the whole file; false when it cannot.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Hand edits of the settings file. Each returns a one-line description of what changed.
std::string RewriteSettingsFile(const std::string& iniPath, const std::string& text);
std::string EditSettingsState(const std::string& iniPath, int32_t state);
std::string RemoveSettingsFile(const std::string& iniPath);

// "state" and "key" of section "main", read as the plugin reads them (profile API).
int32_t ReadSettingsInt(const std::string& iniPath, const char* key);

} // namespace sim
