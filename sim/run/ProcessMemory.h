// How much memory the process holds.
#pragma once

#include <cstdint>

namespace sim {

// Returns the private bytes of this process (the memory it has committed for itself).
uint64_t ProcessPrivateBytes();

} // namespace sim
