// Where a crowd's actors stand and how hurt they are: random, but fixed by the
// crowd's seed on every platform.
#pragma once

#include "sim/scenario/Scenario.h"

#include <cstdint>
#include <vector>

namespace sim {

std::vector<Vec3> CrowdPositions(const Crowd& crowd);
float CrowdHealth(const Crowd& crowd, uint32_t index);

} // namespace sim
