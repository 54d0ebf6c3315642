// JSON values written straight into a text buffer, in the form nlohmann-json's dump()
// gives them (no spaces, UTF-8 kept as it is, invalid UTF-8 replaced): the trace is
// written with these, and must stay byte for byte what it was when nlohmann wrote it.
// Each writes at `out`, which must have room, and returns the end of what it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sim {

// Returns the room a string needs at most: each byte may become a six-character escape.
constexpr size_t JsonStringRoom(size_t bytes) {
    return 2 + 6 * bytes;
}
constexpr size_t JsonNumberRoom = 32;

// Writes a string in quotes: '"', '\\' and the control characters escaped (\b \t \n \f
// \r, else \u00xx), every other code point as its UTF-8 bytes; each invalid or cut-off
// UTF-8 sequence becomes one U+FFFD.
char* WriteJsonString(char* out, std::string_view text);
char* WriteJsonNumber(char* out, uint64_t value);
char* WriteJsonNumber(char* out, int64_t value);
// The writer of a double is declared in sim/events/JsonDouble.h.

} // namespace sim
