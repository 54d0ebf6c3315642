// The plugin's script entry and its endless passes.
#pragma once

#include "behaviour/ActorSweep.h"

#include <cstdint>

// Form identifiers of the actors listed this pass, 0 marking an empty cell: the
// loop's one roster, cleared at the top of every pass.
extern uint32_t ActorRoster[RosterSize];

// The key that switches the behaviour: the low 8 bits of the setting "key".
extern uint8_t HotkeyCode;
// Until "key" is read, the hotkey is no key.
constexpr uint8_t HotkeyCodeAtLoad = 0;

// Reads "key" once; a later change waits for the next start of the plugin.
void ReadHotkey();

// Runs one pass: it clears the roster, polls the hotkey (and toggles), reads the
// state and, while on, takes the combat step and in combat the examination; then it
// hands control back to the engine with a 0 ms wait.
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
