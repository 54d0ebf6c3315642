/*
 * Reduces Windows' key state to its sign, the down bit.
 */
#include "behaviour/KeyState.h"

#include <windows.h>

bool IsKeyDown(uint8_t virtualKey) {
    return GetKeyState(static_cast<int>(virtualKey)) < 0;
}
