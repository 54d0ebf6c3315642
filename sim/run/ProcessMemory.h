// How much memory the process holds.
#pragma once

#include <cstdint>

namespace sim {

// Private bytes of this process (committed memory of its own).
uint64_t ProcessPrivateBytes();

} // namespace sim
