/*
 * Derives each crowd's positions and health from its seed alone, through a small generator, so the
 * same scenario gives the same crowd again.
 */
#include "sim/run/Crowd.h"

#include <cmath>

namespace sim {

namespace {

// splitmix64: a small generator whose output is fixed by its seed on every platform.
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them to 0 up to but not
    // including 1.
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
};

} // namespace

std::vector<Vec3> CrowdPositions(const Crowd& crowd) {
    Random random{crowd.seed * 0x2545F4914F6CDD1Dull + crowd.firstFormId};
    std::vector<Vec3> positions;
    positions.reserve(crowd.count);
    for (uint32_t i = 0; i < crowd.count; ++i) {
        // The square root spreads actors evenly over the disc: a draw of 0.25 gives half the
        // radius, which encloses a quarter of the area.
        const double r = double(crowd.radius) * std::sqrt(random.Unit());
        const double a = 2.0 * 3.141592653589793 * random.Unit();
        positions.push_back({static_cast<float>(crowd.center.x + r * std::cos(a)),
                             static_cast<float>(crowd.center.y + r * std::sin(a)), crowd.center.z});
    }
    return positions;
}

float CrowdHealth(const Crowd& crowd, uint32_t index) {
    if (crowd.healthLow == crowd.healthHigh)
        return crowd.healthLow;
    // Seeded by index, so one member's health doesn't depend on the order of calls.
    Random random{crowd.seed * 0x9E3779B97F4A7C15ull + index * 0xD1B54A32D192ED03ull + 7};
    random.Next();
    return static_cast<float>(crowd.healthLow +
                              (double(crowd.healthHigh) - crowd.healthLow) * random.Unit());
}

} // namespace sim
