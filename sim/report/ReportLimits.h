// How much of a run the report draws.
#pragma once

#include <cstddef>

namespace sim {

// However long the run and however large the world, the page stays small: a table lists
// its first RowsMost rows; of more marks of one kind than their limit (boosts, health
// reads, listings and spans in a panel or lane; notifications, actors and paths on the
// page), every Stride-th is drawn, and the last.
constexpr size_t RowsMost = 1000;
constexpr size_t PageMost = 2000;
constexpr size_t PanelMost = 300;
// A panel puts a titled point on each skill's line at the start and after each of up to
// this many boosts; past them, each boost's marker still names every skill's value.
constexpr size_t SkillPointsMost = 60;
inline size_t Stride(size_t count, size_t most) {
    return count <= most ? 1 : (count + most - 1) / most;
}
inline bool Drawn(size_t index, size_t count, size_t most = PanelMost) {
    return index % Stride(count, most) == 0 || index + 1 == count;
}

} // namespace sim
