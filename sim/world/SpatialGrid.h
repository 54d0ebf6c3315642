// A uniform grid over x and y of where the actors stand, so that a nearest-actor
// query looks only at the actors near its point. Its cells hold indices into the
// world's actors.
#pragma once

#include "sim/world/SimActor.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_map>
#include <vector>

namespace sim {

// A nearest-actor query's point and radius. An actor is within the radius when its
// 3-D distance to the point, in double, is at most the radius.
class Reach {
  public:
    Reach(float x, float y, float z, float radius);
    // Whether the actor's place is within the radius, with its distance then. Most
    // actors are far: their squared distance is tested first against a bound that lets
    // through every actor the exact test could take, so they cost no square root.
    bool Within(const Vec3& position, double& distance) const {
        const double dx = double(position.x) - x_, dy = double(position.y) - y_,
                     dz = double(position.z) - z_;
        const double squared = dx * dx + dy * dy + dz * dz;
        if (squared > bound_)
            return false;
        distance = std::sqrt(squared);
        return distance <= radius_;
    }

  private:
    double x_, y_, z_, radius_, bound_;
};

class SpatialGrid {
  public:
    static constexpr uint32_t NoActor = std::numeric_limits<uint32_t>::max();

    explicit SpatialGrid(double cellSize) : cellSize_(cellSize) {}
    void Add(uint32_t index, const Vec3& position);
    void Move(uint32_t index, const Vec3& from, const Vec3& to);
    // Whether the grid can answer for the point and radius: the plain scan answers
    // points and radii too far out, or not finite.
    bool Covers(float x, float y, float radius) const;
    // Returns the index of the actor nearest to the point within the radius (of actors at
    // the same distance, the lowest), or NoActor when there is none. Covers() must hold.
    uint32_t Nearest(const std::deque<SimActor>& actors, float x, float y, float z,
                     float radius) const;

    // How the filled cells lie in the hash table's buckets.
    struct Spread {
        size_t cells = 0, buckets = 0, bucketsUsed = 0, longestChain = 0;
    };
    Spread BucketSpread() const;

  private:
    // std::hash<int64_t> keeps only the low 32 bits of the key on a 32-bit target: the
    // cell's row alone, which put a wide world's cells into a few hundred buckets, with
    // chains hundreds long. This one mixes both halves.
    struct CellHash {
        size_t operator()(int64_t key) const noexcept {
            const uint64_t k = static_cast<uint64_t>(key);
            uint32_t h = static_cast<uint32_t>(k) ^ (static_cast<uint32_t>(k >> 32) * 0x9E3779B1u);
            h ^= h >> 16;
            h *= 0x85EBCA6Bu;
            h ^= h >> 13;
            return h;
        }
    };
    using Cell = std::vector<uint32_t>; // actor indices
    int64_t CellOf(float x, float y) const;
    Cell& Filled(int64_t key); // the cell, made when it is not there
    const Cell* Find(int64_t ix, int64_t iy) const;

    double cellSize_;
    std::unordered_map<int64_t, Cell, CellHash> cells_;
    Cell offGrid_; // actors too far out (or not finite) for a cell
    // A sweep's queries all lie near the player, so the same few dozen cells are looked
    // up again and again: the last look-up of each cell of a 16 x 16 tile is kept, and
    // all are forgotten (a new generation) when a cell is made or removed.
    struct Recent {
        int64_t key = 0;
        const Cell* cell = nullptr;
        uint64_t generation = 0;
    };
    mutable std::array<Recent, 256> recent_{};
    uint64_t generation_ = 1;
};

} // namespace sim
