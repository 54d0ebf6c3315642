// The SHA-256 of bytes, by the platform's own hash (BCrypt), in lowercase hex, as
// sha256sum writes it.
#pragma once

#include <string>
#include <string_view>

namespace sim {

// Returns the 64 hex digits, or an empty text when the platform cannot hash.
std::string Sha256Hex(std::string_view bytes);

} // namespace sim
