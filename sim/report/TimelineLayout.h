// Where the timeline's parts stand: the time axis, the lanes and the actors' panels,
// and the shading of spans that both the lanes and the panels draw.
#pragma once

#include "sim/account/Account.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

struct Axis {
    double x0, x1, endMs;
    double X(double ms) const { return x0 + (x1 - x0) * std::clamp(ms / endMs, 0.0, 1.0); }
};

// Where everything of the drawing stands, from the top: the notifications, four lanes,
// then one panel per actor (health, listed, skills).
struct Layout {
    static constexpr double width = 1136, left = 150, right = 46;
    static constexpr double eventsTop = 8, eventsH = 58, laneH = 14, laneGap = 5;
    static constexpr int lanes = 4;
    static constexpr double healthH = 46, listedH = 7, skillsH = 104, innerGap = 5;
    static constexpr double panelGap = 46, verdictsDown = 15;
    double endMs;
    Axis ax;
    double lanesTop = eventsTop + eventsH + 8;
    double panelsTop = lanesTop + lanes * (laneH + laneGap) + 22;
    double panelH = healthH + innerGap + listedH + innerGap + skillsH;
    double height, chartBottom, plotW;

    explicit Layout(const Account& a)
        : endMs(std::max(a.endMs, 1.0)), ax{left, width - right, endMs},
          height(panelsTop + a.actors.size() * (panelH + panelGap) + 12), chartBottom(height - 30),
          plotW(ax.x1 - ax.x0) {}
};

// Shades each span of the list (every n-th of many), titled with its times.
void Shade(std::ostream& out, const Axis& ax, const std::vector<Interval>& spans, double y,
           double h, const std::string& fill, const std::string& cls, const std::string& title);

} // namespace sim
