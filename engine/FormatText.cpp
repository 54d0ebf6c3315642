#include "engine/FormatText.h"

#include <cstdio>

void FormatTextV(char (&buffer)[TextBufferSize], const char* format, va_list args) {
    // This calls msvcrt's _vsnprintf rather than the C99 vsnprintf, which links in
    // MinGW's own printf engine (about 28 KB). Offered one byte less than the buffer,
    // it leaves a text that fits terminated; a longer one comes back as its first 1023
    // characters without a terminator (returning -1, or the count on an exact fit),
    // which the last byte then supplies.
    _vsnprintf(buffer, TextBufferSize - 1, format, args);
    buffer[TextBufferSize - 1] = '\0';
}
