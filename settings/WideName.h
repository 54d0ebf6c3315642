// The profile functions take the section and key names as wide text. The names are
// short ASCII constants (settings/Settings.h), so a widened copy of each is made at
// the call, not kept as a second copy of the name.
#pragma once

#include <cstdint>

// A widened name has room for this many characters, terminator included.
constexpr uint32_t WideNameSize = 16;

// Copies the ASCII name into `wide`, one character for each byte. Returns the number
// of characters copied, terminator included, or 0, leaving `wide` empty, when the
// name does not fit.
uint32_t WidenName(const char* name, wchar_t (&wide)[WideNameSize]);
