// The settings file "Zarvok.ini" beside the plugin module.
#pragma once

#include <cstdint>

// The file, its one section and its two keys; everything in the plugin that reads or
// writes the settings names them from here.
constexpr const char* SettingsFileName = "Zarvok.ini";
constexpr const char* SettingsSection = "main";
constexpr const char* StateKey = "state";
constexpr const char* HotkeyKey = "key";

// What the control loop reads as the state where the file holds none: on.
constexpr int32_t StateWhenAbsent = 0;

// The largest settings file that the state writer rewrites: 64 KiB. The reader
// reads a file of any size.
constexpr uint32_t MaxSettingsFileSize = 65536;

// The key's value in that section of the named file in the plugin module's
// directory, or defaultValue where the file, the section or the key is absent.
int32_t IniReadInt(const char* fileName, const char* section, const char* key,
                   int32_t defaultValue);

// The length of the path's directory: the path up to and including its last
// backslash; 0 when it has none.
uint32_t GetPluginDirectory(const char* modulePath);

// Stores the on/off state in the settings file that IniReadInt reads. Returns 1 only
// when the platform's reader reads `state` from the file afterwards; 0 when the file
// was left as it was (as it is when it is larger than MaxSettingsFileSize).
int32_t IniWriteState(int32_t state);
