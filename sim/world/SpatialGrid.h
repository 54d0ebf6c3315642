// A uniform grid over x and y of where the actors stand, so that a nearest-actor
// query looks only at the actors near its point. Its cells hold indices into the
// world's actors.
#pragma once

#include "sim/world/SimActor.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_map>
#include <vector>

namespace sim {

// The 3-D distance from the actor's place to the point, in double.
double Distance(const Vec3& position, float x, float y, float z);

class SpatialGrid {
  public:
    static constexpr uint32_t NoActor = std::numeric_limits<uint32_t>::max();

    explicit SpatialGrid(double cellSize) : cellSize_(cellSize) {}
    void Add(uint32_t index, const Vec3& position);
    void Move(uint32_t index, const Vec3& from, const Vec3& to);
    // Whether the grid can answer for the point and radius: the plain scan answers
    // points and radii too far out, or not finite.
    bool Covers(float x, float y, float radius) const;
    // The index of the actor nearest to the point within the radius, of actors at the
    // same distance the lowest; NoActor when there is none. Covers() must hold.
    uint32_t Nearest(const std::deque<SimActor>& actors, float x, float y, float z,
                     float radius) const;

  private:
    int64_t CellOf(float x, float y) const;

    double cellSize_;
    std::unordered_map<int64_t, std::vector<uint32_t>> cells_; // cell key -> actor indices
    std::vector<uint32_t> offGrid_; // actors too far out (or not finite) for a cell
};

} // namespace sim
