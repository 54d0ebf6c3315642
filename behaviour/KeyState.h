// The plugin polls the keyboard as a level.
#pragma once

#include <cstdint>

// True while the key is down (GetKeyState's high-order bit); a lock key's
// toggled bit plays no part.
bool IsKeyDown(uint8_t virtualKey);
