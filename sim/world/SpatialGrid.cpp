#include "sim/world/SpatialGrid.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Coordinates beyond this (or not finite) go to a list that every query scans.
constexpr double GridLimit = 1.0e9;
constexpr int64_t OffGrid = std::numeric_limits<int64_t>::min();

bool Finite(double v) {
    return std::isfinite(v) && std::fabs(v) < GridLimit;
}

// floor(v) as an integer. The C runtime's floor costs as much as the rest of a query;
// a conversion does it for the cells' range of indices.
int64_t FloorIndex(double v) {
    if (!(std::fabs(v) < 2147483647.0))
        return static_cast<int64_t>(std::floor(v));
    const int32_t i = static_cast<int32_t>(v); // toward zero
    return double(i) > v ? i - 1 : i;
}

// A cell's key: its two indices.
int64_t CellKey(int64_t ix, int64_t iy) {
    return (ix << 32) ^ (iy & 0xFFFFFFFF);
}

void RemoveIndex(std::vector<uint32_t>& cell, uint32_t index) {
    auto it = std::find(cell.begin(), cell.end(), index);
    if (it != cell.end()) {
        *it = cell.back();
        cell.pop_back();
    }
}

} // namespace

Reach::Reach(float x, float y, float z, float radius)
    : x_(x), y_(y), z_(z), radius_(radius),
      // sqrt rounds to the nearest double, so a distance at most the radius comes from a
      // square below (radius * (1 + 2^-52))^2: this bound is above that. A radius that is
      // not a number lets every square through, to the exact test, which refuses it.
      bound_(std::isnan(radius) ? radius : double(radius) * radius * (1 + 1e-9)) {}

int64_t SpatialGrid::CellOf(float x, float y) const {
    if (!Finite(x) || !Finite(y))
        return OffGrid;
    const int64_t ix = FloorIndex(double(x) / cellSize_);
    const int64_t iy = FloorIndex(double(y) / cellSize_);
    return CellKey(ix, iy);
}

SpatialGrid::Cell& SpatialGrid::Filled(int64_t key) {
    if (key == OffGrid)
        return offGrid_;
    auto [it, made] = cells_.try_emplace(key);
    if (made)
        ++generation_;
    return it->second;
}

const SpatialGrid::Cell* SpatialGrid::Find(int64_t ix, int64_t iy) const {
    const int64_t key = CellKey(ix, iy);
    Recent& recent = recent_[static_cast<size_t>((ix & 15) << 4 | (iy & 15))];
    if (recent.generation != generation_ || recent.key != key) {
        auto it = cells_.find(key);
        recent = {key, it == cells_.end() ? nullptr : &it->second, generation_};
    }
    return recent.cell;
}

void SpatialGrid::Add(uint32_t index, const Vec3& position) {
    Filled(CellOf(position.x, position.y)).push_back(index);
}

void SpatialGrid::Move(uint32_t index, const Vec3& from, const Vec3& to) {
    const int64_t oldKey = CellOf(from.x, from.y);
    const int64_t newKey = CellOf(to.x, to.y);
    if (oldKey == newKey)
        return;
    if (oldKey == OffGrid)
        RemoveIndex(offGrid_, index);
    else {
        auto cell = cells_.find(oldKey);
        if (cell != cells_.end()) {
            RemoveIndex(cell->second, index);
            if (cell->second.empty()) {
                cells_.erase(cell);
                ++generation_;
            }
        }
    }
    Filled(newKey).push_back(index);
}

bool SpatialGrid::Covers(float x, float y, float radius) const {
    return Finite(x) && Finite(y) && Finite(radius) && radius >= 0 &&
           std::fabs(double(x)) + radius < GridLimit && std::fabs(double(y)) + radius < GridLimit;
}

uint32_t SpatialGrid::Nearest(const std::deque<SimActor>& actors, float x, float y, float z,
                              float radius) const {
    uint32_t bestIndex = NoActor;
    double bestDistance = std::numeric_limits<double>::infinity();
    const Reach reach(x, y, z, radius);
    auto consider = [&](uint32_t index) {
        double distance;
        if (reach.Within(actors[index].position, distance) &&
            (distance < bestDistance || (distance == bestDistance && index < bestIndex))) {
            bestIndex = index;
            bestDistance = distance;
        }
    };
    const int64_t x0 = FloorIndex((double(x) - radius) / cellSize_);
    const int64_t x1 = FloorIndex((double(x) + radius) / cellSize_);
    const int64_t y0 = FloorIndex((double(y) - radius) / cellSize_);
    const int64_t y1 = FloorIndex((double(y) + radius) / cellSize_);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<int64_t>(cells_.size()) * 4) {
        // The square covers more cells than are filled: visit the filled ones.
        for (const auto& [key, cell] : cells_) {
            const int64_t ix = key >> 32;
            const int64_t iy = static_cast<int32_t>(key & 0xFFFFFFFF);
            if (ix >= x0 && ix <= x1 && iy >= y0 && iy <= y1)
                for (uint32_t index : cell)
                    consider(index);
        }
    } else {
        for (int64_t ix = x0; ix <= x1; ++ix)
            for (int64_t iy = y0; iy <= y1; ++iy)
                if (const Cell* cell = Find(ix, iy))
                    for (uint32_t index : *cell)
                        consider(index);
    }
    for (uint32_t index : offGrid_)
        consider(index);
    return bestIndex;
}

SpatialGrid::Spread SpatialGrid::BucketSpread() const {
    Spread spread;
    spread.cells = cells_.size();
    spread.buckets = cells_.bucket_count();
    for (size_t b = 0; b < spread.buckets; ++b) {
        const size_t chain = cells_.bucket_size(b);
        spread.bucketsUsed += chain > 0 ? 1 : 0;
        spread.longestChain = std::max(spread.longestChain, chain);
    }
    return spread;
}

} // namespace sim
