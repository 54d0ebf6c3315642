// A script function takes a text argument as the address of a four-byte cell
// holding the host string's handle; the cell is a local of the calling routine.
#pragma once

#include <cstdint>

inline uint32_t CellAddress(const uint32_t& cell) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&cell));
}
