// Where the settings file lies: beside the plugin module, never elsewhere. The paths
// live in buffers of this module's (script thread only, as every settings call).
#pragma once

#include <cstdint>

// The longest module path taken, terminator included; a longer one is no path.
constexpr uint32_t ModulePathSize = 65536;

// The full path of fileName in the directory of the module at modulePath; empty
// when modulePath names no directory, since a bare name would be resolved against
// the Windows or the current directory, not the plugin's, and empty when it would
// not fit ModulePathSize. Valid until the next call.
const char* SettingsFilePath(const char* modulePath, const char* fileName);

// The plugin module's full path, however long up to ModulePathSize; empty when it
// cannot be had. Valid until the next call.
const char* PluginModulePath();

// IniReadInt for a module at modulePath.
int32_t IniReadIntBeside(const char* modulePath, const char* fileName, const char* section,
                         const char* key, int32_t defaultValue);
