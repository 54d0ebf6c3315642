// The settings reader: it finds the plugin module's own path and reads integers from
// the settings file beside it.
#pragma once

#include <cstdint>

// Returns the plugin module's full path, however long up to ModulePathSize, or an
// empty text when it cannot be had. The text stays valid until the next call.
const wchar_t* PluginModulePath();

// Returns the key's value in the settings file's section (settings/Settings.h) in the
// directory of the module at modulePath, or defaultValue where the file, the section or
// the key is absent. The key is ASCII.
int32_t IniReadIntBeside(const wchar_t* modulePath, const char* key, int32_t defaultValue);

// Does what IniReadIntBeside does for the plugin module itself.
int32_t IniReadInt(const char* key, int32_t defaultValue);
