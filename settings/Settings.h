// The names and limits of the settings file "Zarvok.ini" beside the plugin module.
// This header holds constants only; each function has the header of its own file.
#pragma once

#include <cstdint>

// The file, its one section and its two keys; everything in the plugin that reads or
// writes the settings names them from here.
constexpr const char* SettingsFileName = "Zarvok.ini";
constexpr const char* SettingsSection = "main";
constexpr const char* StateKey = "state";
constexpr const char* HotkeyKey = "key";

// The control loop reads the state as on where the file holds none.
constexpr int32_t StateWhenAbsent = 0;

// The state writer rewrites a file of at most 64 KiB. The reader reads a file of any
// size.
constexpr uint32_t MaxSettingsFileSize = 65536;
