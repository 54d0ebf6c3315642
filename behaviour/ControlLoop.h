// The plugin's script entry and its endless passes.
#pragma once

#include <cstdint>

// Reads "key" once; a later change waits for the next start of the plugin.
void ReadHotkey();

// Runs one pass: it clears the roster, polls the hotkey (a press toggles, then waits
// 500 ms), reads the state and, while on, takes the combat step; in combat it waits
// 500 ms and examines the roster. Then it hands control back to the engine with a
// 0 ms wait.
void ControlPass();

// Runs passes for ever.
[[noreturn]] void ControlLoop();

// Switches the state that the settings file holds now, and tells the player
// whether it was stored.
void ToggleBehaviour();

// 0 (on) becomes 1 (off); any other value becomes 0.
int32_t ToggledState(int32_t state);

// The exported script entry ("main" in the export table); it never returns.
extern "C" void __cdecl PluginMain(void);
