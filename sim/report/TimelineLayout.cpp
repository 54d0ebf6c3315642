/*
 * Draws a list of time spans as titled rectangles on the shared axis, one band at the height the
 * caller gives.
 */
#include "sim/report/TimelineLayout.h"

#include "sim/account/TextFormat.h"
#include "sim/report/ReportLimits.h"

#include <cmath>

namespace sim {

void Shade(std::ostream& out, const Axis& ax, const std::vector<Interval>& spans, double y,
           double h, const std::string& fill, const std::string& cls, const std::string& title) {
    for (size_t k = 0; k < spans.size(); ++k) {
        if (!Drawn(k, spans.size()))
            continue;
        const Interval& i = spans[k];
        // A span with no finite end runs to the end of the axis.
        const double end = std::isfinite(i.endMs) ? i.endMs : ax.endMs;
        // At least 1 wide, so that a very short span still shows.
        const double x = ax.X(i.startMs), w = std::max(1.0, ax.X(end) - x);
        out << "<rect class=\"" << cls << "\" x=\"" << Fixed(x) << "\" y=\"" << Fixed(y)
            << "\" width=\"" << Fixed(w) << "\" height=\"" << Fixed(h) << "\" fill=\"" << fill
            << "\"><title>" << title << " " << Seconds(i.startMs) << " to " << Seconds(end) << " ("
            << Seconds(end - i.startMs) << ")</title></rect>";
    }
}

} // namespace sim
