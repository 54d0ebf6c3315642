// The timeline of the run: the combat, the 45-second sweep window, the behaviour's off
// periods, keys and hand edits, the notifications, and a panel per actor with its
// health fraction, when the sweep listed it, and its eleven skills with the boosts.
#include "sim/report/TimelineSvg.h"

#include "sim/account/PluginTexts.h"
#include "sim/account/TextFormat.h"
#include "sim/report/ReportLimits.h"
#include "sim/report/ReportStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace sim {

namespace {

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
    static constexpr double panelGap = 34;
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

double TickStep(double seconds) {
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (seconds / step <= 14)
            return step;
    double step = 1200;
    while (seconds / step > 14)
        step *= 2;
    return step;
}

void Shade(std::ostream& out, const Axis& ax, const std::vector<Interval>& spans, double y,
           double h, const std::string& fill, const std::string& cls, const std::string& title) {
    for (size_t k = 0; k < spans.size(); ++k) {
        if (!Drawn(k, spans.size()))
            continue;
        const Interval& i = spans[k];
        const double end = std::isfinite(i.endMs) ? i.endMs : ax.endMs;
        const double x = ax.X(i.startMs), w = std::max(1.0, ax.X(end) - x);
        out << "<rect class=\"" << cls << "\" x=\"" << Fixed(x) << "\" y=\"" << Fixed(y)
            << "\" width=\"" << Fixed(w) << "\" height=\"" << Fixed(h) << "\" fill=\"" << fill
            << "\"><title>" << title << " " << Seconds(i.startMs) << " to " << Seconds(end)
            << "</title></rect>";
    }
}

void WriteTimeAxis(const Layout& l, std::ostream& out) {
    const double step = TickStep(l.endMs / 1000.0);
    out << "<g class=\"time-axis\" font-size=\"11\" fill=\"#656d76\">";
    for (double t = 0; t <= l.endMs / 1000.0 + 1e-9; t += step) {
        const double x = l.ax.X(t * 1000);
        out << "<line x1=\"" << Fixed(x) << "\" y1=\"" << l.eventsTop + l.eventsH << "\" x2=\""
            << Fixed(x) << "\" y2=\"" << Fixed(l.chartBottom) << "\" stroke=\"#eef1f4\"/>";
        out << "<text x=\"" << Fixed(x) << "\" y=\"" << Fixed(l.chartBottom + 16)
            << "\" text-anchor=\"middle\">" << Fixed(t, t == std::floor(t) ? 0 : 1) << " s</text>";
    }
    out << "</g>\n";
}

void WriteLaneFrame(const Layout& l, double y, const char* name, std::ostream& out) {
    out << "<text x=\"12\" y=\"" << Fixed(y + 11) << "\" font-size=\"12\">" << name << "</text>";
    out << "<rect x=\"" << l.left << "\" y=\"" << Fixed(y) << "\" width=\"" << Fixed(l.plotW)
        << "\" height=\"" << l.laneH << "\" fill=\"#f1f3f5\" rx=\"3\"/>";
}

// Draws the combat, the sweep window and the behaviour's off periods, a lane each.
void WriteLanes(const Layout& l, const Account& a, std::ostream& out) {
    struct Lane {
        const char* name;
        const std::vector<Interval>* spans;
        const char* fill;
        const char* cls;
    };
    const Lane lanes[] = {
        {"in combat", &a.combat, "#ffa8a8", "combat"},
        {"sweeping (45 s)", &a.sweeping, "#e8590c", "sweep-window"},
        {"behaviour off", &a.behaviourOff, "#868e96", "behaviour-off"},
    };
    for (int i = 0; i < Layout::lanes - 1; ++i) {
        const double y = l.lanesTop + i * (l.laneH + l.laneGap);
        WriteLaneFrame(l, y, lanes[i].name, out);
        Shade(out, l.ax, *lanes[i].spans, y, l.laneH, lanes[i].fill, lanes[i].cls, lanes[i].name);
    }
}

// Draws the last lane: keys held down, and hand edits of the settings file.
void WriteKeysAndEdits(const Layout& l, const Account& a, std::ostream& out) {
    const double y = l.lanesTop + (Layout::lanes - 1) * (l.laneH + l.laneGap);
    WriteLaneFrame(l, y, "keys, edits", out);
    std::map<uint8_t, double> downAt;
    size_t held = 0;
    for (const NoteRecord& k : a.keys) {
        if (held >= PanelMost)
            break;
        if (k.value != 0)
            downAt[k.virtualKey] = k.timeMs;
        else if (downAt.count(k.virtualKey)) {
            const double x = l.ax.X(downAt[k.virtualKey]);
            char key[16];
            std::snprintf(key, sizeof key, "key 0x%02X", k.virtualKey);
            out << "<rect class=\"key\" x=\"" << Fixed(x) << "\" y=\"" << Fixed(y + 2)
                << "\" width=\"" << Fixed(std::max(3.0, l.ax.X(k.timeMs) - x)) << "\" height=\""
                << l.laneH - 4 << "\" rx=\"2\" fill=\"#5f3dc4\"><title>" << key << " held "
                << Seconds(downAt[k.virtualKey]) << " to " << Seconds(k.timeMs)
                << "</title></rect>";
            downAt.erase(k.virtualKey);
            ++held;
        }
    }
    for (size_t k = 0; k < a.edits.size(); ++k) {
        if (!Drawn(k, a.edits.size()))
            continue;
        const NoteRecord& e = a.edits[k];
        const double x = l.ax.X(e.timeMs);
        out << "<path class=\"edit\" d=\"M" << Fixed(x) << ' ' << Fixed(y) << " l5 "
            << Fixed(l.laneH / 2) << " l-5 " << Fixed(l.laneH / 2) << " l-5 " << Fixed(-l.laneH / 2)
            << " z\" fill=\"#f08c00\" stroke=\"#fff\"><title>" << Seconds(e.timeMs) << ": "
            << EscapeHtml(e.text) << "; state now " << e.value << "</title></path>";
    }
}

// Draws a marker for each notification, with labels on up to three rows; toggles also
// draw a line down the whole chart.
void WriteNotifications(const Layout& l, const Account& a, std::ostream& out) {
    const double base = l.eventsTop + l.eventsH;
    out << "<text x=\"12\" y=\"" << Fixed(base - 22)
        << "\" font-size=\"12\" font-weight=\"600\">notifications</text>";
    out << "<text x=\"12\" y=\"" << Fixed(base - 7) << "\" font-size=\"11\" fill=\"#656d76\">"
        << a.notifications.size() << " shown</text>";
    out << "<line x1=\"" << l.left << "\" y1=\"" << Fixed(base) << "\" x2=\"" << l.ax.x1
        << "\" y2=\"" << Fixed(base) << "\" stroke=\"#adb5bd\"/>";
    out << "<g class=\"notifications\">";
    double rowEnd[3] = {-1e9, -1e9, -1e9};
    double lastWarningMs = -1e9;
    size_t drawn = 0;
    for (const NotificationRecord& n : a.notifications) {
        if (++drawn > PageMost)
            break;
        const double x = l.ax.X(n.timeMs);
        const bool warning = n.text == WarningText;
        const bool on = n.text == ActivatedText;
        const bool off = n.text == InactivatedText;
        const char* colour = warning ? BoostedColour
                             : on    ? PlayerColour
                             : off   ? "#c92a2a"
                                     : "#862e9c";
        if (!warning)
            out << "<line x1=\"" << Fixed(x) << "\" y1=\"" << Fixed(base) << "\" x2=\"" << Fixed(x)
                << "\" y2=\"" << Fixed(l.chartBottom) << "\" stroke=\"" << colour
                << "\" stroke-dasharray=\"4 4\" opacity=\"0.45\"/>";
        out << "<path class=\"notification\" d=\"M" << Fixed(x) << ' ' << Fixed(base)
            << " l-5 -9 h10 z\" fill=\"" << colour << "\"><title>" << Seconds(n.timeMs) << ": "
            << EscapeHtml(n.text) << (n.actor.empty() ? "" : " (" + EscapeHtml(n.actor) + ")")
            << "</title></path>";
        const std::string label = warning ? "Be Careful!"
                                  : on    ? "Activated"
                                  : off   ? "Inactivated"
                                          : "not saved";
        const double w = label.size() * 6.2 + 8;
        // A warning soon after another needs no label of its own.
        const bool labelled = !warning || n.timeMs - lastWarningMs > 3000;
        if (warning)
            lastWarningMs = n.timeMs;
        for (int row = 0; row < 3 && labelled; ++row)
            if (x - w / 2 > rowEnd[row]) {
                out << "<text x=\"" << Fixed(x) << "\" y=\"" << Fixed(base - 13 - row * 14)
                    << "\" font-size=\"11\" text-anchor=\"middle\" fill=\"" << colour << "\">"
                    << label << "</text>";
                rowEnd[row] = x + w / 2;
                break;
            }
    }
    out << "</g>\n";
}

// One actor's panel, from its top: where its three parts stand and their scales.
struct Panel {
    const Layout& l;
    double top, hTop, hBottom, lTop, sTop, sBottom, skillTop;
    Panel(const Layout& layout, const ActorTimeline& t, size_t index)
        : l(layout), top(l.panelsTop + index * (l.panelH + l.panelGap)), hTop(top),
          hBottom(top + l.healthH), lTop(hBottom + l.innerGap), sTop(lTop + l.listedH + l.innerGap),
          sBottom(sTop + l.skillsH) {
        float maxSkill = 0;
        for (float v : t.startSkills)
            if (std::isfinite(v))
                maxSkill = std::max(maxSkill, v);
        for (const auto& step : t.skillSteps)
            for (float v : step.second)
                if (std::isfinite(v))
                    maxSkill = std::max(maxSkill, v);
        skillTop = std::min(SkillAxisMost, std::max(200.0, std::ceil(maxSkill * 1.1 / 40) * 40));
    }
    // The skill axis sizes itself to the skills up to this; a skill beyond is drawn at
    // the axis's edge and named in the panel.
    static constexpr double SkillAxisMost = 400;
    double SkillY(double v) const {
        return sBottom - l.skillsH * std::clamp(v / skillTop, 0.0, 1.0);
    }
    double HealthY(double h) const { return hBottom - l.healthH * std::clamp(h, 0.0, 1.0); }
};

// Draws the band, the fraction the scenario gives, and the plugin's reads.
void WriteHealth(const Panel& p, const ActorTimeline& t, const Account& a, std::ostream& out) {
    const Layout& l = p.l;
    const Axis& ax = l.ax;
    out << "<rect x=\"" << l.left << "\" y=\"" << Fixed(p.hTop) << "\" width=\"" << Fixed(l.plotW)
        << "\" height=\"" << l.healthH << "\" fill=\"#fff\" stroke=\"#dee2e6\"/>";
    Shade(out, ax, a.sweeping, p.hTop, l.healthH, "#fff4e6", "sweep-window", "sweeping");
    out << "<rect class=\"band\" x=\"" << l.left << "\" y=\"" << Fixed(p.HealthY(0.35))
        << "\" width=\"" << Fixed(l.plotW) << "\" height=\""
        << Fixed(p.HealthY(0.05) - p.HealthY(0.35))
        << "\" fill=\"#ffec99\" opacity=\"0.75\"><title>the band "
           "0.05 to 0.35, in which the plugin boosts</title></rect>";
    std::ostringstream d;
    if (t.named && !t.healthCurve.empty()) {
        const std::vector<TimedValue>& h = t.healthCurve;
        d << "M" << Fixed(ax.X(0)) << ' ' << Fixed(p.HealthY(h.front().value));
        for (size_t i = 0; i < h.size(); ++i) {
            if (i > 0 && !t.healthLinear)
                d << " L" << Fixed(ax.X(h[i].timeMs)) << ' ' << Fixed(p.HealthY(h[i - 1].value));
            d << " L" << Fixed(ax.X(h[i].timeMs)) << ' ' << Fixed(p.HealthY(h[i].value));
        }
        d << " L" << Fixed(ax.X(l.endMs)) << ' ' << Fixed(p.HealthY(h.back().value));
    } else {
        const double v = t.named ? 1.0 : t.constantHealth;
        d << "M" << Fixed(ax.X(0)) << ' ' << Fixed(p.HealthY(v)) << " L" << Fixed(ax.X(l.endMs))
          << ' ' << Fixed(p.HealthY(v));
    }
    out << "<path class=\"health\" d=\"" << d.str()
        << "\" fill=\"none\" stroke=\"#2b8a3e\" stroke-width=\"2\"><title>health "
           "fraction</title></path>";
    for (size_t k = 0; k < t.healthReads.size(); ++k) {
        const auto& [ms, h] = t.healthReads[k];
        if (std::isfinite(h) && Drawn(k, t.healthReads.size()))
            out << "<circle cx=\"" << Fixed(ax.X(ms)) << "\" cy=\"" << Fixed(p.HealthY(h))
                << "\" r=\"2.6\" fill=\"#fff\" stroke=\"#2b8a3e\" stroke-width=\"1.4\"><title>"
                << Seconds(ms) << ": the plugin read health " << Fixed(h, 3) << "</title></circle>";
    }
    out << "<g font-size=\"10\" fill=\"#656d76\">";
    for (double h : {0.0, 1.0})
        out << "<text x=\"" << ax.x1 + 6 << "\" y=\"" << Fixed(p.HealthY(h) + 3) << "\">"
            << Fixed(h, 0) << "</text>";
    out << "<text x=\"" << ax.x1 + 6 << "\" y=\"" << Fixed(p.HealthY(0.2) + 3)
        << "\" fill=\"#b08800\">band</text></g>";
}

// Draws when a sweep put the actor in the roster.
void WriteListed(const Panel& p, const ActorTimeline& t, std::ostream& out) {
    const Layout& l = p.l;
    out << "<rect x=\"" << l.left << "\" y=\"" << Fixed(p.lTop) << "\" width=\"" << Fixed(l.plotW)
        << "\" height=\"" << l.listedH << "\" fill=\"#f1f3f5\" rx=\"2\"/>";
    for (size_t k = 0; k < t.listed.size(); ++k) {
        if (!Drawn(k, t.listed.size()))
            continue;
        const Interval& i = t.listed[k];
        const double x = l.ax.X(i.startMs);
        out << "<rect class=\"listed\" x=\"" << Fixed(x) << "\" y=\"" << Fixed(p.lTop)
            << "\" width=\"" << Fixed(std::max(1.5, l.ax.X(i.endMs) - x)) << "\" height=\""
            << l.listedH << "\" fill=\"" << ListedColour << "\" rx=\"2\"><title>listed "
            << Seconds(i.startMs) << " to " << Seconds(i.endMs) << "</title></rect>";
    }
}

// Names the skills that go off the axis, with the value farthest off: "onehanded 1e+07".
std::vector<std::string> OffAxis(const Panel& p, const ActorTimeline& t) {
    std::vector<std::string> off;
    for (size_t s = 0; s < SkillValues().size(); ++s) {
        float far = t.startSkills[s];
        for (const auto& step : t.skillSteps)
            if (std::fabs(step.second[s] - p.skillTop / 2) > std::fabs(far - p.skillTop / 2))
                far = step.second[s];
        if (far > p.skillTop || far < 0)
            off.push_back(std::string(SkillNames[s]) + " " + ShortNumber(far));
    }
    return off;
}

void WriteSkillAxis(const Panel& p, std::ostream& out) {
    const Layout& l = p.l;
    out << "<rect x=\"" << l.left << "\" y=\"" << Fixed(p.sTop) << "\" width=\"" << Fixed(l.plotW)
        << "\" height=\"" << l.skillsH << "\" fill=\"#fff\" stroke=\"#dee2e6\"/>";
    out << "<g font-size=\"10\" fill=\"#656d76\">";
    for (double v = 0; v <= p.skillTop + 1e-9; v += 40) {
        out << "<line x1=\"" << l.left << "\" y1=\"" << Fixed(p.SkillY(v)) << "\" x2=\"" << l.ax.x1
            << "\" y2=\"" << Fixed(p.SkillY(v)) << "\" stroke=\"#f1f3f5\"/>";
        out << "<text x=\"" << l.left - 6 << "\" y=\"" << Fixed(p.SkillY(v) + 3)
            << "\" text-anchor=\"end\">" << Fixed(v, 0) << "</text>";
    }
    out << "</g>";
    out << "<line x1=\"" << l.left << "\" y1=\"" << Fixed(p.SkillY(160)) << "\" x2=\"" << l.ax.x1
        << "\" y2=\"" << Fixed(p.SkillY(160))
        << "\" stroke=\"#868e96\" stroke-dasharray=\"6 4\"/><text x=\"" << l.ax.x1 + 6 << "\" y=\""
        << Fixed(p.SkillY(160) + 3) << "\" font-size=\"10\" fill=\"#495057\">cap</text>";
}

// Draws the eleven skills, step by step at each boost, under the cap.
void WriteSkills(const Panel& p, const ActorTimeline& t, std::ostream& out) {
    const Layout& l = p.l;
    const Axis& ax = l.ax;
    const size_t steps = t.skillSteps.size();
    WriteSkillAxis(p, out);
    for (size_t k = 0; k < steps; ++k)
        if (Drawn(k, steps))
            out << "<line class=\"boost\" x1=\"" << Fixed(ax.X(t.skillSteps[k].first)) << "\" y1=\""
                << Fixed(p.sTop) << "\" x2=\"" << Fixed(ax.X(t.skillSteps[k].first)) << "\" y2=\""
                << Fixed(p.sBottom) << "\" stroke=\"" << BoostedColour
                << "\" stroke-width=\"1\" opacity=\"0.35\"/>";
    for (int s = 0; s < SkillCount; ++s) {
        std::ostringstream path;
        double v = t.startSkills[static_cast<size_t>(s)];
        path << "M" << Fixed(ax.X(0)) << ' ' << Fixed(p.SkillY(v));
        for (size_t k = 0; k < steps; ++k) {
            if (!Drawn(k, steps))
                continue;
            const auto& [ms, values] = t.skillSteps[k];
            path << " L" << Fixed(ax.X(ms)) << ' ' << Fixed(p.SkillY(v));
            v = values[static_cast<size_t>(s)];
            path << " L" << Fixed(ax.X(ms)) << ' ' << Fixed(p.SkillY(v));
        }
        path << " L" << Fixed(ax.X(l.endMs)) << ' ' << Fixed(p.SkillY(v));
        out << "<path class=\"skill\" d=\"" << path.str() << "\" fill=\"none\" stroke=\""
            << SkillColours[s] << "\" stroke-width=\"1.5\" stroke-linejoin=\"round\"><title>"
            << SkillNames[s] << "</title></path>";
    }
    for (size_t k = 0; k < steps; ++k)
        if (Drawn(k, steps))
            out << "<circle class=\"boost\" cx=\"" << Fixed(ax.X(t.skillSteps[k].first))
                << "\" cy=\"" << Fixed(p.sTop) << "\" r=\"4\" fill=\"" << BoostedColour
                << "\" stroke=\"#fff\" stroke-width=\"1.2\"><title>boost at "
                << Seconds(t.skillSteps[k].first) << "</title></circle>";
    std::string off;
    for (const std::string& skill : OffAxis(p, t))
        off += (off.empty() ? "" : ", ") + skill;
    if (!off.empty())
        out << "<text class=\"off-axis\" x=\"" << ax.x1 - 5 << "\" y=\"" << Fixed(p.sTop + 11)
            << "\" font-size=\"10\" fill=\"#c92a2a\" text-anchor=\"end\" paint-order=\"stroke\" "
               "stroke=\"#fff\" stroke-width=\"3\">off the axis, drawn at its edge: "
            << off << "</text>";
}

void WriteActorPanel(const Layout& l, const Account& a, size_t index, std::ostream& out) {
    const ActorTimeline& t = a.actors[index];
    const Panel p(l, t, index);
    out << "<g class=\"actor-panel\">\n";
    const std::string shortName =
        t.name.size() > 19 ? t.name.substr(0, 17) + "\xE2\x80\xA6" : t.name;
    out << "<text x=\"12\" y=\"" << Fixed(p.top + 11)
        << "\" font-size=\"13\" font-weight=\"650\"><title>" << EscapeHtml(t.name) << "</title>"
        << EscapeHtml(shortName) << "</text>";
    out << "<text x=\"12\" y=\"" << Fixed(p.top + 27) << "\" font-size=\"11\" fill=\"#656d76\">"
        << Thousands(t.listings) << " listing" << (t.listings == 1 ? "" : "s") << ", " << t.boosts
        << " boost" << (t.boosts == 1 ? "" : "s") << "</text>";
    out << "<text x=\"" << l.left - 8 << "\" y=\"" << Fixed(p.lTop + 7)
        << "\" font-size=\"10\" fill=\"" << ListedColour << "\" text-anchor=\"end\">listed</text>";
    WriteHealth(p, t, a, out);
    WriteListed(p, t, out);
    WriteSkills(p, t, out);
    for (const auto& [y, label] :
         {std::make_pair(p.hTop, "health fraction"), std::make_pair(p.sTop, "skills")})
        out << "<text x=\"" << l.left + 5 << "\" y=\"" << Fixed(y + 11)
            << "\" font-size=\"10\" fill=\"#868e96\" "
               "paint-order=\"stroke\" stroke=\"#fff\" stroke-width=\"3\">"
            << label << "</text>";
    out << "</g>\n";
}

} // namespace

void WriteTimeline(const Account& a, std::ostream& out) {
    const Layout l(a);
    out << "<svg id=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << l.width
        << "\" height=\"" << Fixed(l.height, 0) << "\" viewBox=\"0 0 " << l.width << ' '
        << Fixed(l.height, 0) << "\" role=\"img\" aria-label=\"Timeline of the run\">\n";
    WriteTimeAxis(l, out);
    WriteLanes(l, a, out);
    WriteKeysAndEdits(l, a, out);
    WriteNotifications(l, a, out);
    for (size_t i = 0; i < a.actors.size(); ++i)
        WriteActorPanel(l, a, i, out);
    out << "</svg>\n";
}

void WriteTimelineLegend(std::ostream& out) {
    out << "<div class=\"chips\" style=\"margin:0 0 10px\">";
    for (int s = 0; s < SkillCount; ++s)
        out << "<span class=\"chip\"><span class=\"sw sq\" style=\"background:" << SkillColours[s]
            << ";display:inline-block;vertical-align:-1px\"></span> " << SkillNames[s] << "</span>";
    out << "<span class=\"chip\"><span class=\"sw sq\" "
           "style=\"background:#2b8a3e;opacity:.5;display:inline-block;vertical-align:-1px\"></"
           "span> health fraction</span>"
        << "<span class=\"chip\"><span class=\"sw sq\" "
           "style=\"background:#fff3bf;display:inline-block;vertical-align:-1px;border:1px solid "
           "#e9d98a\"></span> band 0.05&#8211;0.35</span>"
        << "<span class=\"chip\"><span class=\"sw sq\" style=\"background:" << ListedColour
        << ";display:inline-block;vertical-align:-1px\"></span> listed by a sweep</span>"
        << "<span class=\"chip\"><span class=\"sw\" style=\"background:" << BoostedColour
        << ";display:inline-block;vertical-align:-1px\"></span> boost</span>"
        << "<span class=\"chip\"><span class=\"sw sq\" "
           "style=\"background:#5f3dc4;display:inline-block;vertical-align:-1px\"></span> key "
           "held</span>"
        << "<span class=\"chip\"><span class=\"sw sq\" "
           "style=\"background:#f08c00;transform:rotate(45deg) "
           "scale(.8);display:inline-block;vertical-align:-1px\"></span> settings edited by "
           "hand</span></div>";
}

} // namespace sim
