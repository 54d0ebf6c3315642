// The settings file lies beside the plugin module, never elsewhere. The paths are
// wide text, as Windows names files, so that a folder named in any language is found;
// they live in buffers of this module's, which only the script thread uses, as it
// makes every settings call.
#pragma once

#include <cstdint>

// A module path takes at most this many characters, terminator included: Windows
// takes no path longer than 32,767 UTF-16 units. A longer one is no path.
constexpr uint32_t ModulePathSize = 32768;

// Returns the length of the path's directory, which runs up to and including its last
// backslash; returns 0 when the path has none.
uint32_t GetPluginDirectory(const wchar_t* modulePath);

// Returns the full path of fileName (an ASCII name shorter than WideNameSize) in the
// directory of the module at modulePath. It is empty when modulePath names no
// directory, since a bare name would be resolved against the Windows or the current
// directory, not the plugin's, and empty when it would not fit ModulePathSize. The
// text stays valid until the next call.
const wchar_t* SettingsFilePath(const wchar_t* modulePath, const char* fileName);
