#include "engine/FormatText.h"

#include <cstdio>

void FormatTextV(char (&buffer)[TextBufferSize], const char* format, va_list args) {
    // C99 vsnprintf (MinGW's ANSI stdio in C++ units) always terminates; msvcrt's
    // _vsnprintf would leave an overlong text unterminated.
    if (std::vsnprintf(buffer, TextBufferSize, format, args) < 0)
        buffer[0] = '\0';
}
