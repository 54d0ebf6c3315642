// The settings text with its state line set by hand, as an editor would leave it.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// `old` with the state line of section "main" set to `state` and every other line kept
// byte for byte; a missing line or section is added in the text's own line ends.
std::string WithStateLine(const std::string& old, int32_t state);

} // namespace sim
