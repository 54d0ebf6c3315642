// The map of one sweep, seen from above, as an SVG for the report's page.
#pragma once

#include "sim/account/Account.h"

#include <ostream>

namespace sim {

// The top-down map of one sweep (an SVG), and the legend and facts beside it.
void WriteSweepMap(const Account& account, std::ostream& out);
void WriteSweepMapSide(const Account& account, std::ostream& out);

} // namespace sim
