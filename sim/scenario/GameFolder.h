// The folders of one run and the settings file beside the plugin.
#pragma once

#include "sim/scenario/Scenario.h"

#include <string>

namespace sim {

struct GameFolder {
    std::string runDir;       // the run's output: trace, account, report
    std::string gameDir;      // the game's folder: the process's current directory while main runs
    std::string pluginDir;    // where Zarvok.asi and its Zarvok.ini lie
    std::string iniPath;      // pluginDir\Zarvok.ini
    std::string strayIniPath; // gameDir\Zarvok.ini: a settings file the plugin would never read
};

// An absolute Windows path for a path given on the command line.
std::string FullPath(const std::string& path);
bool PathExists(const std::string& path);

// Makes the run's folders (emptied of an earlier run's game files) under `runDir`.
// Returns an empty text when done, else what went wrong.
std::string PrepareGameFolder(const std::string& runDir, GameFolder& folder);

// Writes the bytes as the whole file; false when it cannot.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);

// A hand edit of the settings file. Returns a one-line description of what changed.
std::string ApplySettingsEdit(const std::string& iniPath, const SettingsEdit& edit);

// "state" and "key" of section "main", read as the plugin reads them (profile API).
int32_t ReadSettingsInt(const std::string& iniPath, const char* key);

// Private bytes of this process (committed memory of its own).
uint64_t ProcessPrivateBytes();

// Wall-clock seconds from a monotonic counter.
double WallSeconds();
void SleepMs(double ms);

} // namespace sim
