// The keyboard of the simulated game: key states set on the polling thread.
#include "sim/world/World.h"

#include <windows.h>

#include <cstdio>

namespace sim {

void World::SetKey(uint8_t virtualKey, bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[virtualKey] = down ? 0x80 : 0;
    SetKeyboardState(keys);
    char text[48];
    std::snprintf(text, sizeof text, "key 0x%02X %s", virtualKey, down ? "down" : "up");
    Event event;
    event.kind = EventKind::Note;
    event.detail = NoteTopic::Key;
    event.text = text;
    event.result = down ? virtualKey : 0;
    event.hasResult = true;
    event.virtualKey = virtualKey;
    Record(std::move(event));
}

} // namespace sim
