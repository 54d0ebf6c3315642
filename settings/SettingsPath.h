// Where the settings file lies: beside the plugin module, never elsewhere.
#pragma once

#include <cstdint>
#include <string>

// The full path of fileName in the directory of the module at modulePath; empty
// when modulePath names no directory, since a bare name would be resolved against
// the Windows or the current directory, not the plugin's.
std::string SettingsFilePath(const std::string& modulePath, const char* fileName);

// The plugin module's full path, however long; empty when it cannot be had.
std::string PluginModulePath();

// IniReadInt for a module at modulePath.
int32_t IniReadIntBeside(const std::string& modulePath, const char* fileName, const char* section,
                         const char* key, int32_t defaultValue);
