/*
 * Formats once into a stack buffer, so the debugger and the notification receive the same text,
 * cut to 1023 characters if longer.
 */
#include "engine/FormatText.h"
#include "native/CellAddress.h"
#include "native/NativeCall.h"

#include "engine/EngineApi.h"

#include <windows.h>

void PrintNote(const char* format, ...) {
    char text[TextBufferSize];
    va_list args;
    va_start(args, format);
    FormatTextV(text, format, args);
    va_end(args);

    OutputDebugStringA(text);

    const uint32_t handle = EngineApi.BSString_Create(text);
    CallNativeValue1("Debug", "Notification", 0, CellAddress(handle));
    EngineApi.BSString_Free(handle);
}
