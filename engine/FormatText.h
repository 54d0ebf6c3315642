// The plugin formats its texts printf-style into fixed 1024-byte buffers.
#pragma once

#include <cstdarg>
#include <cstddef>

constexpr std::size_t TextBufferSize = 1024;

// Writes at most TextBufferSize - 1 characters and always a terminator: a longer
// text is cut. The conversions are msvcrt's, so the callers' format attributes say
// ms_printf.
void FormatTextV(char (&buffer)[TextBufferSize], const char* format, va_list args);
