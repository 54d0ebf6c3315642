// The report's drawings, each written into the page by ReportPage.
#pragma once

#include "sim/account/Account.h"

#include <ostream>

namespace sim {

// The top-down map of one sweep (an SVG), and the legend and facts beside it.
void WriteSweepMap(const Account& account, std::ostream& out);
void WriteSweepMapSide(const Account& account, std::ostream& out);
// The timeline (an SVG) and the legend of its colours.
void WriteTimeline(const Account& account, std::ostream& out);
void WriteTimelineLegend(std::ostream& out);

} // namespace sim
