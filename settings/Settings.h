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

// The state writer rewrites a file of at most 64 KiB into one of at most 64 KiB, so
// that a file it wrote is always one it can rewrite. The reader reads a file of any
// size.
constexpr uint32_t MaxSettingsFileSize = 65536;

// The writer writes the new file beside the settings file under a name of its own,
// "Zarvok.~" and two digits, and renames it over the old one. It takes the first of
// the names 00 to 99 that nothing holds. The names are no longer than the settings
// file's, so that a path the reader reads is one the writer can read back.
constexpr const char* TemporaryFileStem = "Zarvok.~";
constexpr uint32_t TemporaryFileNames = 100;
