// [[crowd]]: many actors placed at random (fixed by the seed) in a disc.
#pragma once

#include "sim/scenario/ActorTables.h"

namespace sim {

Crowd ReadCrowd(const Reader& r, const toml::table& t, FormIds& ids);

} // namespace sim
