// The timeline of the run, as an SVG for the report's page.
#pragma once

#include "sim/account/Account.h"

#include <ostream>

namespace sim {

// The timeline (an SVG) and the legend of its colours.
void WriteTimeline(const Account& account, std::ostream& out);
void WriteTimelineLegend(std::ostream& out);

} // namespace sim
