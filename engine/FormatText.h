// printf-style formatting into the plugin's fixed 1024-byte text buffers.
#pragma once

#include <cstdarg>
#include <cstddef>

constexpr std::size_t TextBufferSize = 1024;

// At most TextBufferSize - 1 characters, always terminated: a longer text is cut.
// The conversions are msvcrt's, hence ms_printf in the callers' format attributes.
void FormatTextV(char (&buffer)[TextBufferSize], const char* format, va_list args);
