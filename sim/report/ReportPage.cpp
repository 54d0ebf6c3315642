// report.html: one self-contained page (inline SVG and CSS, no scripts, no fonts or
// anything else from the network) with a map of one sweep and a timeline per actor.
#include "sim/account/TextFormat.h"
#include "sim/report/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace sim {

namespace {

const char* const SkillColours[11] = {"#e6194b", "#3cb44b", "#4363d8", "#f58231",
                                      "#911eb4", "#42d4f4", "#f032e6", "#9a6324",
                                      "#469990", "#800000", "#808000"};
const char* const PlayerColour = "#2b8a3e";
const char* const ListedColour = "#1c7ed6";
const char* const BoostedColour = "#e8590c";
const char* const OtherColour = "#adb5bd";

std::string Esc(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string F(double v, int decimals = 1) {
    if (!std::isfinite(v))
        return "0";
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string Sec(double ms) {
    return F(ms / 1000.0, 3) + " s";
}

const char* Css = R"CSS(
:root { --ink:#1f2328; --muted:#656d76; --line:#d0d7de; --soft:#f6f8fa; --ok:#1a7f37; --bad:#cf222e; }
* { box-sizing: border-box; }
body { margin: 0; background: #eef1f4; color: var(--ink);
  font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; }
main { max-width: 1180px; margin: 0 auto; padding: 28px 24px 48px; }
header { margin-bottom: 18px; }
.eyebrow { text-transform: uppercase; letter-spacing: .08em; font-size: 12px; color: var(--muted); font-weight: 600; }
h1 { font-size: 28px; margin: 4px 0 6px; }
h2 { font-size: 18px; margin: 0 0 4px; }
.lead { color: var(--muted); margin: 0 0 4px; max-width: 900px; }
.meta { color: var(--muted); font-size: 13px; }
.cards { display: grid; grid-template-columns: repeat(6, 1fr); gap: 12px; margin: 18px 0 22px; }
.card { background: #fff; border: 1px solid var(--line); border-radius: 10px; padding: 12px 14px; }
.card .value { font-size: 24px; font-weight: 650; }
.card .label { color: var(--muted); font-size: 12px; }
.card.ok .value { color: var(--ok); } .card.bad .value { color: var(--bad); }
section { background: #fff; border: 1px solid var(--line); border-radius: 12px; padding: 18px 20px; margin-bottom: 20px; }
.sub { color: var(--muted); margin: 0 0 12px; font-size: 13px; }
.mapwrap { display: grid; grid-template-columns: 660px 1fr; gap: 22px; align-items: start; }
.legend { list-style: none; padding: 0; margin: 0 0 14px; }
.legend li { display: flex; align-items: center; gap: 8px; margin: 4px 0; font-size: 13px; }
.sw { display: inline-block; width: 12px; height: 12px; border-radius: 50%; flex: none; }
.sw.sq { border-radius: 2px; }
.facts { font-size: 13px; border-collapse: collapse; width: 100%; }
.facts td { padding: 3px 0; vertical-align: top; } .facts td:first-child { color: var(--muted); width: 42%; }
table.data { border-collapse: collapse; width: 100%; font-size: 12.5px; }
table.data th { text-align: left; color: var(--muted); font-weight: 600; border-bottom: 1px solid var(--line); padding: 6px 8px; }
table.data td { border-bottom: 1px solid #eaeef2; padding: 5px 8px; vertical-align: top; }
table.data td.nw, table.data td.num { white-space: nowrap; }
table.data td.num, table.data th.num { text-align: right; font-variant-numeric: tabular-nums; }
.chips { display: flex; flex-wrap: wrap; gap: 4px 10px; }
.chip { white-space: nowrap; font-variant-numeric: tabular-nums; }
.chip b { font-weight: 600; }
.pill { display: inline-block; padding: 1px 8px; border-radius: 999px; font-size: 12px; font-weight: 600; }
.pill.ok { background: #dafbe1; color: var(--ok); } .pill.bad { background: #ffebe9; color: var(--bad); }
.scroll { max-height: 460px; overflow: auto; }
svg text { font-family: system-ui, -apple-system, "Segoe UI", Roboto, Arial, sans-serif; }
footer { color: var(--muted); font-size: 12px; text-align: center; }
)CSS";

// --- The map -------------------------------------------------------------------------

void WriteMap(const Scenario& scenario, const Account& a, std::ostream& out) {
    const SweepMap& m = a.map;
    if (!m.present) {
        out << "<p class=\"sub\">The plugin never swept in this run: no map to draw.</p>";
        return;
    }
    const double size = 640, half = 4200, k = size / (2 * half);
    auto sx = [&](double x) { return (x - m.playerX + half) * k; };
    auto sy = [&](double y) { return (half - (y - m.playerY)) * k; };
    std::map<uint32_t, const MapActor*> byHandle;
    for (const MapActor& actor : m.actors)
        byHandle[actor.handle] = &actor;
    auto colourOf = [&](uint32_t handle) {
        auto it = byHandle.find(handle);
        if (it == byHandle.end())
            return OtherColour;
        const MapActor& actor = *it->second;
        return actor.player    ? PlayerColour
               : actor.boosted ? BoostedColour
               : actor.listed  ? ListedColour
                               : OtherColour;
        // (an overwritten listing keeps the listed colour, drawn hollow)
    };

    out << "<svg id=\"sweep-map\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size
        << "\" height=\"" << size << "\" viewBox=\"0 0 " << size << ' ' << size
        << "\" role=\"img\" aria-label=\"Top-down map of one sweep\">\n";
    out << "<rect width=\"100%\" height=\"100%\" rx=\"8\" fill=\"#fbfcfd\" stroke=\"#d0d7de\"/>\n";
    // A grid every 1000 units, relative to the player.
    out << "<g stroke=\"#e9ecef\" stroke-width=\"1\">";
    for (int d = -4000; d <= 4000; d += 1000) {
        out << "<line x1=\"" << F(sx(m.playerX + d)) << "\" y1=\"0\" x2=\"" << F(sx(m.playerX + d))
            << "\" y2=\"" << size << "\"/>";
        out << "<line x1=\"0\" y1=\"" << F(sy(m.playerY + d)) << "\" x2=\"" << size << "\" y2=\""
            << F(sy(m.playerY + d)) << "\"/>";
    }
    out << "</g>\n<g fill=\"#adb5bd\" font-size=\"10\">";
    for (int d = -2000; d <= 2000; d += 4000) {
        out << "<text x=\"" << F(sx(m.playerX + d) + 3) << "\" y=\"" << size - 6 << "\">"
            << (d > 0 ? "+" : "") << d << "</text>";
        out << "<text x=\"4\" y=\"" << F(sy(m.playerY + d) - 3) << "\">" << (d > 0 ? "+" : "") << d
            << "</text>";
    }
    out << "</g>\n";
    // The reach of the sweep (sample distance plus search radius) and the sample circle.
    out << "<circle cx=\"" << F(sx(m.playerX)) << "\" cy=\"" << F(sy(m.playerY)) << "\" r=\""
        << F(3600 * k) << "\" fill=\"#f1f8ff\" stroke=\"#a5d8ff\" stroke-dasharray=\"5 5\"/>\n";
    out << "<circle class=\"sweep-circle\" cx=\"" << F(sx(m.playerX)) << "\" cy=\""
        << F(sy(m.playerY)) << "\" r=\"" << F(1800 * k)
        << "\" fill=\"none\" stroke=\"#495057\" stroke-width=\"1.2\"><title>the 1800-unit circle "
           "of "
           "sample points</title></circle>\n";
    out << "<text x=\"" << F(sx(m.playerX) + 3600 * k * 0.72) << "\" y=\""
        << F(sy(m.playerY) - 3600 * k * 0.72)
        << "\" font-size=\"11\" fill=\"#74c0fc\">reach 3600</text>\n";
    out << "<text x=\"" << F(sx(m.playerX) + 1800 * k * 0.72 + 4) << "\" y=\""
        << F(sy(m.playerY) - 1800 * k * 0.72 - 4)
        << "\" font-size=\"11\" fill=\"#495057\">1800</text>\n";

    // Where the named actors walk during the run.
    std::vector<const ScenarioActor*> walkers{&scenario.player};
    for (const ScenarioActor& actor : scenario.actors)
        walkers.push_back(&actor);
    out << "<g class=\"paths\" fill=\"none\" stroke=\"#adb5bd\" stroke-width=\"1.5\" "
           "stroke-dasharray=\"2 4\" "
           "stroke-linecap=\"round\">";
    for (const ScenarioActor* w : walkers) {
        if (w->path.size() < 2)
            continue;
        out << "<polyline points=\"";
        for (const Waypoint& p : w->path)
            out << F(sx(p.position.x)) << ',' << F(sy(p.position.y)) << ' ';
        out << "\"><title>path of " << Esc(w->name) << "</title></polyline>";
    }
    out << "</g>\n";

    // What each sample point found.
    out << "<g stroke-width=\"0.8\" opacity=\"0.55\">";
    for (const MapSample& s : m.samples) {
        if (s.found == 0 || s.found == m.playerHandle)
            continue;
        auto it = byHandle.find(s.found);
        if (it == byHandle.end())
            continue;
        out << "<line x1=\"" << F(sx(s.x)) << "\" y1=\"" << F(sy(s.y)) << "\" x2=\""
            << F(sx(it->second->x)) << "\" y2=\"" << F(sy(it->second->y)) << "\" stroke=\""
            << colourOf(s.found) << "\"/>";
    }
    out << "</g>\n";

    // The actors: others first, then listed, boosted and the player on top.
    const bool crowded = m.actors.size() > 60;
    auto drawActor = [&](const MapActor& actor) {
        const char* colour = colourOf(actor.handle);
        const std::string kind = actor.player    ? "player"
                                 : actor.boosted ? "boosted"
                                 : actor.listed  ? (actor.examined ? "listed" : "overwritten")
                                                 : "other";
        const double x = sx(actor.x), y = sy(actor.y);
        out << "<g class=\"actor " << kind << "\"><title>" << Esc(actor.name) << " (" << kind
            << ") at " << F(actor.x, 0) << ", " << F(actor.y, 0) << "</title>";
        if (actor.player)
            out << "<path d=\"M" << F(x) << ' ' << F(y - 9) << " L" << F(x + 8) << ' ' << F(y + 6)
                << " L" << F(x - 8) << ' ' << F(y + 6) << " Z\" fill=\"" << colour
                << "\" stroke=\"#fff\" stroke-width=\"1.5\"/>";
        else if (kind == "overwritten")
            out << "<circle cx=\"" << F(x) << "\" cy=\"" << F(y)
                << "\" r=\"5\" fill=\"#fff\" stroke=\"" << colour << "\" stroke-width=\"2\"/>";
        else
            out << "<circle cx=\"" << F(x) << "\" cy=\"" << F(y) << "\" r=\""
                << (kind == "other" ? (crowded ? 2.2 : 4.5) : 6.5) << "\" fill=\"" << colour
                << "\" stroke=\"#fff\" stroke-width=\"" << (kind == "other" && crowded ? 0.4 : 1.5)
                << "\"/>";
        const bool label = actor.player || (!crowded && !actor.name.empty()) ||
                           (actor.boosted && crowded) || (actor.listed && m.actors.size() <= 150);
        if (label)
            out << "<text x=\"" << F(x + 9) << "\" y=\"" << F(y + 4)
                << "\" font-size=\"12\" fill=\"" << (kind == "other" ? "#868e96" : "#212529")
                << "\" paint-order=\"stroke\" stroke=\"#fff\" "
                   "stroke-width=\"3\">"
                << Esc(actor.name) << "</text>";
        out << "</g>\n";
    };
    for (int layer = 0; layer < 4; ++layer)
        for (const MapActor& actor : m.actors) {
            const int l = actor.player ? 3 : actor.boosted ? 2 : actor.listed ? 1 : 0;
            if (l == layer)
                drawActor(actor);
        }

    // The 180 sample points, coloured by what they found, on top.
    out << "<g class=\"samples\">";
    int k0 = 0;
    for (const MapSample& s : m.samples) {
        const bool self = s.found == m.playerHandle;
        out << "<circle class=\"sample\" cx=\"" << F(sx(s.x)) << "\" cy=\"" << F(sy(s.y))
            << "\" r=\"" << (self ? 2.0 : 2.8) << "\" fill=\""
            << (self ? "#868e96" : colourOf(s.found)) << "\"><title>sample " << k0 << " at "
            << 2 * k0 << "&#176;: "
            << Esc(s.found == 0              ? "nobody"
                   : byHandle.count(s.found) ? byHandle[s.found]->name
                                             : "an actor off the map")
            << "</title></circle>";
        ++k0;
    }
    out << "</g>\n</svg>\n";
}

void WriteMapSide(const Account& a, std::ostream& out) {
    const SweepMap& m = a.map;
    out << "<ul class=\"legend\">"
        << "<li><span class=\"sw sq\" style=\"background:" << PlayerColour
        << "\"></span>the player</li>"
        << "<li><span class=\"sw\" style=\"background:" << BoostedColour
        << "\"></span>listed and boosted in this pass</li>"
        << "<li><span class=\"sw\" style=\"background:" << ListedColour
        << "\"></span>listed by the sweep and examined</li>"
        << "<li><span class=\"sw\" style=\"background:#fff;border:2px solid " << ListedColour
        << ";width:10px;height:10px\"></span>listed, then overwritten in the 49-cell roster</li>"
        << "<li><span class=\"sw\" style=\"background:" << OtherColour
        << "\"></span>not listed</li>"
        << "<li><span class=\"sw\" style=\"background:#868e96;width:6px;height:6px\"></span>a "
           "sample point that found the player</li>"
        << "</ul>";
    if (!m.present)
        return;
    uint64_t self = 0, other = 0;
    std::set<uint32_t> found;
    for (const MapSample& s : m.samples) {
        if (s.found == m.playerHandle)
            ++self;
        else {
            ++other;
            found.insert(s.found);
        }
    }
    std::vector<std::string> listed, boosted, overwritten;
    for (const MapActor& actor : m.actors) {
        if (actor.boosted)
            boosted.push_back(actor.name);
        else if (actor.listed && actor.examined)
            listed.push_back(actor.name);
        else if (actor.listed)
            overwritten.push_back(actor.name);
    }
    auto names = [](const std::vector<std::string>& v) {
        if (v.empty())
            return std::string("none");
        std::string s;
        for (size_t i = 0; i < v.size() && i < 12; ++i)
            s += (i ? ", " : "") + Esc(v[i]);
        if (v.size() > 12)
            s += " and " + std::to_string(v.size() - 12) + " more";
        return s;
    };
    out << "<table class=\"facts\">"
        << "<tr><td>pass</td><td>" << m.pass << " at " << Sec(m.timeMs) << "</td></tr>"
        << "<tr><td>player at</td><td>" << F(m.playerX, 0) << ", " << F(m.playerY, 0)
        << "</td></tr>"
        << "<tr><td>sample points</td><td>" << m.samples.size() << ": " << self
        << " found the player, " << other << " found " << found.size() << " other actor"
        << (found.size() == 1 ? "" : "s") << "</td></tr>"
        << "<tr><td>boosted</td><td>" << names(boosted) << "</td></tr>"
        << "<tr><td>examined, not boosted</td><td>" << names(listed) << "</td></tr>"
        << (overwritten.empty() ? std::string()
                                : "<tr><td>overwritten before the examination</td><td>" +
                                      names(overwritten) + "</td></tr>")
        << "<tr><td>actors on the map</td><td>" << m.actors.size() << " ("
        << Thousands(m.actorsBeyond) << " more beyond it)</td></tr>"
        << "</table>"
        << "<p class=\"sub\" style=\"margin-top:12px\">Each sample point lies 1800 units from the "
           "player at 2&#176; steps; the plugin asks for the actor closest to it within 1800 "
           "units, "
           "so the sweep reaches 3600 units. The points stand a little less than 2&#176; apart "
           "(3.14 stands for &#960;), which leaves a wider gap just below the +x axis.</p>";
}

// --- The timeline ----------------------------------------------------------------------

struct Axis {
    double x0, x1, endMs;
    double X(double ms) const { return x0 + (x1 - x0) * std::clamp(ms / endMs, 0.0, 1.0); }
};

double TickStep(double seconds) {
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (seconds / step <= 14)
            return step;
    return 1200;
}

void Shade(std::ostream& out, const Axis& ax, const std::vector<Interval>& spans, double y,
           double h, const std::string& fill, const std::string& cls, const std::string& title) {
    for (const Interval& i : spans) {
        const double end = std::isfinite(i.endMs) ? i.endMs : ax.endMs;
        const double x = ax.X(i.startMs), w = std::max(1.0, ax.X(end) - x);
        out << "<rect class=\"" << cls << "\" x=\"" << F(x) << "\" y=\"" << F(y) << "\" width=\""
            << F(w) << "\" height=\"" << F(h) << "\" fill=\"" << fill << "\"><title>" << title
            << " " << Sec(i.startMs) << " to " << Sec(end) << "</title></rect>";
    }
}

void WriteTimeline(const Scenario& scenario, const Account& a, std::ostream& out) {
    (void)scenario;
    const double width = 1136, left = 150, right = 46;
    const double endMs = std::max(a.endMs, 1.0);
    const Axis ax{left, width - right, endMs};
    const double eventsTop = 8, eventsH = 58, laneH = 14, laneGap = 5;
    const double lanesTop = eventsTop + eventsH + 8;
    const int lanes = 4;
    const double panelsTop = lanesTop + lanes * (laneH + laneGap) + 22;
    const double healthH = 46, listedH = 7, skillsH = 104, innerGap = 5;
    const double panelH = healthH + innerGap + listedH + innerGap + skillsH, panelGap = 34;
    const double height = panelsTop + a.actors.size() * (panelH + panelGap) + 12;
    const double chartBottom = height - 30;
    const double plotW = ax.x1 - ax.x0;

    out << "<svg id=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width
        << "\" height=\"" << F(height, 0) << "\" viewBox=\"0 0 " << width << ' ' << F(height, 0)
        << "\" role=\"img\" aria-label=\"Timeline of the run\">\n";

    // Time grid.
    const double step = TickStep(endMs / 1000.0);
    out << "<g class=\"time-axis\" font-size=\"11\" fill=\"#656d76\">";
    for (double t = 0; t <= endMs / 1000.0 + 1e-9; t += step) {
        const double x = ax.X(t * 1000);
        out << "<line x1=\"" << F(x) << "\" y1=\"" << eventsTop + eventsH << "\" x2=\"" << F(x)
            << "\" y2=\"" << F(chartBottom) << "\" stroke=\"#eef1f4\"/>";
        out << "<text x=\"" << F(x) << "\" y=\"" << F(chartBottom + 16)
            << "\" text-anchor=\"middle\">" << F(t, t == std::floor(t) ? 0 : 1) << " s</text>";
    }
    out << "</g>\n";

    // Lanes: combat, the sweep window, behaviour off.
    struct Lane {
        const char* name;
        const std::vector<Interval>* spans;
        const char* fill;
        const char* cls;
    };
    const Lane laneList[lanes] = {
        {"in combat", &a.combat, "#ffa8a8", "combat"},
        {"sweeping (45 s)", &a.sweeping, "#e8590c", "sweep-window"},
        {"behaviour off", &a.behaviourOff, "#868e96", "behaviour-off"},
    };
    for (int i = 0; i < lanes - 1; ++i) {
        const double y = lanesTop + i * (laneH + laneGap);
        out << "<text x=\"12\" y=\"" << F(y + 11) << "\" font-size=\"12\">" << laneList[i].name
            << "</text>";
        out << "<rect x=\"" << left << "\" y=\"" << F(y) << "\" width=\"" << F(plotW)
            << "\" height=\"" << laneH << "\" fill=\"#f1f3f5\" rx=\"3\"/>";
        Shade(out, ax, *laneList[i].spans, y, laneH, laneList[i].fill, laneList[i].cls,
              laneList[i].name);
    }
    // Keys held down, and hand edits of the settings file.
    {
        const double y = lanesTop + (lanes - 1) * (laneH + laneGap);
        out << "<text x=\"12\" y=\"" << F(y + 11) << "\" font-size=\"12\">keys, edits</text>";
        out << "<rect x=\"" << left << "\" y=\"" << F(y) << "\" width=\"" << F(plotW)
            << "\" height=\"" << laneH << "\" fill=\"#f1f3f5\" rx=\"3\"/>";
        std::map<std::string, double> downAt;
        for (const NoteRecord& k : a.keys) {
            const std::string key = k.text.substr(0, k.text.rfind(' '));
            if (k.value != 0)
                downAt[key] = k.timeMs;
            else if (downAt.count(key)) {
                const double x = ax.X(downAt[key]);
                out << "<rect class=\"key\" x=\"" << F(x) << "\" y=\"" << F(y + 2) << "\" width=\""
                    << F(std::max(3.0, ax.X(k.timeMs) - x)) << "\" height=\"" << laneH - 4
                    << "\" rx=\"2\" fill=\"#5f3dc4\"><title>" << Esc(key) << " held "
                    << Sec(downAt[key]) << " to " << Sec(k.timeMs) << "</title></rect>";
                downAt.erase(key);
            }
        }
        for (const NoteRecord& e : a.edits) {
            const double x = ax.X(e.timeMs);
            out << "<path class=\"edit\" d=\"M" << F(x) << ' ' << F(y) << " l5 " << F(laneH / 2)
                << " l-5 " << F(laneH / 2) << " l-5 " << F(-laneH / 2)
                << " z\" fill=\"#f08c00\" stroke=\"#fff\"><title>" << Sec(e.timeMs) << ": "
                << Esc(e.text) << "; state now " << e.value << "</title></path>";
        }
    }

    // Notifications: a marker each, labels on up to three rows; toggles also draw a line
    // down the whole chart.
    const double base = eventsTop + eventsH;
    out << "<text x=\"12\" y=\"" << F(base - 22)
        << "\" font-size=\"12\" font-weight=\"600\">notifications</text>";
    out << "<text x=\"12\" y=\"" << F(base - 7) << "\" font-size=\"11\" fill=\"#656d76\">"
        << a.notifications.size() << " shown</text>";
    out << "<line x1=\"" << left << "\" y1=\"" << F(base) << "\" x2=\"" << ax.x1 << "\" y2=\""
        << F(base) << "\" stroke=\"#adb5bd\"/>";
    out << "<g class=\"notifications\">";
    double rowEnd[3] = {-1e9, -1e9, -1e9};
    double lastWarningMs = -1e9;
    size_t drawn = 0;
    for (const NotificationRecord& n : a.notifications) {
        if (++drawn > 3000)
            break;
        const double x = ax.X(n.timeMs);
        const bool warning = n.text == WarningText;
        const bool on = n.text == ActivatedText;
        const bool off = n.text == InactivatedText;
        const char* colour = warning ? BoostedColour
                             : on    ? PlayerColour
                             : off   ? "#c92a2a"
                                     : "#862e9c";
        if (!warning)
            out << "<line x1=\"" << F(x) << "\" y1=\"" << F(base) << "\" x2=\"" << F(x)
                << "\" y2=\"" << F(chartBottom) << "\" stroke=\"" << colour
                << "\" stroke-dasharray=\"4 4\" opacity=\"0.45\"/>";
        out << "<path class=\"notification\" d=\"M" << F(x) << ' ' << F(base)
            << " l-5 -9 h10 z\" fill=\"" << colour << "\"><title>" << Sec(n.timeMs) << ": "
            << Esc(n.text) << (n.actor.empty() ? "" : " (" + Esc(n.actor) + ")")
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
                out << "<text x=\"" << F(x) << "\" y=\"" << F(base - 13 - row * 14)
                    << "\" font-size=\"11\" "
                       "text-anchor=\"middle\" fill=\""
                    << colour << "\">" << label << "</text>";
                rowEnd[row] = x + w / 2;
                break;
            }
    }
    out << "</g>\n";

    // One panel per actor: the health fraction over the band, when the sweep listed it,
    // and its eleven skills with the boosts.
    for (size_t p = 0; p < a.actors.size(); ++p) {
        const ActorTimeline& t = a.actors[p];
        const double top = panelsTop + p * (panelH + panelGap);
        const double hTop = top, hBottom = top + healthH;
        const double lTop = hBottom + innerGap;
        const double sTop = lTop + listedH + innerGap, sBottom = sTop + skillsH;
        float maxSkill = 0;
        for (float v : t.startSkills)
            maxSkill = std::max(maxSkill, v);
        for (const auto& step2 : t.skillSteps)
            for (float v : step2.second)
                if (std::isfinite(v))
                    maxSkill = std::max(maxSkill, v);
        const double skillTop = std::max(200.0, std::ceil(maxSkill * 1.1 / 40) * 40);
        auto sy = [&](double v) { return sBottom - skillsH * std::clamp(v / skillTop, 0.0, 1.0); };
        auto hy = [&](double h) { return hBottom - healthH * std::clamp(h, 0.0, 1.0); };

        out << "<g class=\"actor-panel\">\n";
        const std::string shortName =
            t.name.size() > 19 ? t.name.substr(0, 17) + "\xE2\x80\xA6" : t.name;
        out << "<text x=\"12\" y=\"" << F(top + 11)
            << "\" font-size=\"13\" font-weight=\"650\"><title>" << Esc(t.name) << "</title>"
            << Esc(shortName) << "</text>";
        out << "<text x=\"12\" y=\"" << F(top + 27) << "\" font-size=\"11\" fill=\"#656d76\">"
            << Thousands(t.listings) << " listing" << (t.listings == 1 ? "" : "s") << ", "
            << t.boosts << " boost" << (t.boosts == 1 ? "" : "s") << "</text>";
        out << "<text x=\"" << left - 8 << "\" y=\"" << F(lTop + 7) << "\" font-size=\"10\" fill=\""
            << ListedColour << "\" text-anchor=\"end\">listed</text>";

        // Health: the band, the fraction the world holds, and the plugin's reads.
        out << "<rect x=\"" << left << "\" y=\"" << F(hTop) << "\" width=\"" << F(plotW)
            << "\" height=\"" << healthH << "\" fill=\"#fff\" stroke=\"#dee2e6\"/>";
        Shade(out, ax, a.sweeping, hTop, healthH, "#fff4e6", "sweep-window", "sweeping");
        out << "<rect class=\"band\" x=\"" << left << "\" y=\"" << F(hy(0.35)) << "\" width=\""
            << F(plotW) << "\" height=\"" << F(hy(0.05) - hy(0.35))
            << "\" fill=\"#ffec99\" opacity=\"0.75\"><title>the band "
               "0.05 to 0.35, in which the plugin boosts</title></rect>";
        std::ostringstream d;
        if (t.entry != nullptr && !t.entry->health.empty()) {
            const auto& h = t.entry->health;
            d << "M" << F(ax.X(0)) << ' ' << F(hy(h.front().value));
            for (size_t i = 0; i < h.size(); ++i) {
                if (i > 0 && !t.entry->healthLinear)
                    d << " L" << F(ax.X(h[i].timeMs)) << ' ' << F(hy(h[i - 1].value));
                d << " L" << F(ax.X(h[i].timeMs)) << ' ' << F(hy(h[i].value));
            }
            d << " L" << F(ax.X(endMs)) << ' ' << F(hy(h.back().value));
        } else {
            const double v = t.entry != nullptr ? 1.0 : t.constantHealth;
            d << "M" << F(ax.X(0)) << ' ' << F(hy(v)) << " L" << F(ax.X(endMs)) << ' ' << F(hy(v));
        }
        out << "<path class=\"health\" d=\"" << d.str()
            << "\" fill=\"none\" stroke=\"#2b8a3e\" stroke-width=\"2\"><title>health "
               "fraction</title></path>";
        for (const auto& [ms, h] : t.healthReads)
            if (std::isfinite(h))
                out << "<circle cx=\"" << F(ax.X(ms)) << "\" cy=\"" << F(hy(h))
                    << "\" r=\"2.6\" fill=\"#fff\" "
                       "stroke=\"#2b8a3e\" stroke-width=\"1.4\"><title>"
                    << Sec(ms) << ": the plugin read health " << F(h, 3) << "</title></circle>";
        out << "<g font-size=\"10\" fill=\"#656d76\">";
        for (double h : {0.0, 1.0})
            out << "<text x=\"" << ax.x1 + 6 << "\" y=\"" << F(hy(h) + 3) << "\">" << F(h, 0)
                << "</text>";
        out << "<text x=\"" << ax.x1 + 6 << "\" y=\"" << F(hy(0.2) + 3)
            << "\" fill=\"#b08800\">band</text></g>";

        // Listed: when a sweep put the actor in the roster.
        out << "<rect x=\"" << left << "\" y=\"" << F(lTop) << "\" width=\"" << F(plotW)
            << "\" height=\"" << listedH << "\" fill=\"#f1f3f5\" rx=\"2\"/>";
        for (const Interval& i : t.listed) {
            const double x = ax.X(i.startMs);
            out << "<rect class=\"listed\" x=\"" << F(x) << "\" y=\"" << F(lTop) << "\" width=\""
                << F(std::max(1.5, ax.X(i.endMs) - x)) << "\" height=\"" << listedH << "\" fill=\""
                << ListedColour << "\" rx=\"2\"><title>listed " << Sec(i.startMs) << " to "
                << Sec(i.endMs) << "</title></rect>";
        }

        // Skills.
        out << "<rect x=\"" << left << "\" y=\"" << F(sTop) << "\" width=\"" << F(plotW)
            << "\" height=\"" << skillsH << "\" fill=\"#fff\" stroke=\"#dee2e6\"/>";
        out << "<g font-size=\"10\" fill=\"#656d76\">";
        for (double v = 0; v <= skillTop + 1e-9; v += 40) {
            out << "<line x1=\"" << left << "\" y1=\"" << F(sy(v)) << "\" x2=\"" << ax.x1
                << "\" y2=\"" << F(sy(v)) << "\" stroke=\"#f1f3f5\"/>";
            out << "<text x=\"" << left - 6 << "\" y=\"" << F(sy(v) + 3)
                << "\" text-anchor=\"end\">" << F(v, 0) << "</text>";
        }
        out << "</g>";
        out << "<line x1=\"" << left << "\" y1=\"" << F(sy(160)) << "\" x2=\"" << ax.x1
            << "\" y2=\"" << F(sy(160))
            << "\" stroke=\"#868e96\" stroke-dasharray=\"6 4\"/><text x=\"" << ax.x1 + 6
            << "\" y=\"" << F(sy(160) + 3) << "\" font-size=\"10\" fill=\"#495057\">cap</text>";
        for (const auto& [ms, values] : t.skillSteps) {
            (void)values;
            out << "<line class=\"boost\" x1=\"" << F(ax.X(ms)) << "\" y1=\"" << F(sTop)
                << "\" x2=\"" << F(ax.X(ms)) << "\" y2=\"" << F(sBottom) << "\" stroke=\""
                << BoostedColour << "\" stroke-width=\"1\" opacity=\"0.35\"/>";
        }
        for (int s2 = 0; s2 < 11; ++s2) {
            std::ostringstream path;
            double v = t.startSkills[static_cast<size_t>(s2)];
            path << "M" << F(ax.X(0)) << ' ' << F(sy(v));
            for (const auto& [ms, values] : t.skillSteps) {
                path << " L" << F(ax.X(ms)) << ' ' << F(sy(v));
                v = values[static_cast<size_t>(s2)];
                path << " L" << F(ax.X(ms)) << ' ' << F(sy(v));
            }
            path << " L" << F(ax.X(endMs)) << ' ' << F(sy(v));
            out << "<path class=\"skill\" d=\"" << path.str() << "\" fill=\"none\" stroke=\""
                << SkillColours[s2] << "\" stroke-width=\"1.5\" stroke-linejoin=\"round\"><title>"
                << SkillNames[s2] << "</title></path>";
        }
        for (const auto& [ms, values] : t.skillSteps) {
            (void)values;
            out << "<circle class=\"boost\" cx=\"" << F(ax.X(ms)) << "\" cy=\"" << F(sTop)
                << "\" r=\"4\" fill=\"" << BoostedColour
                << "\" stroke=\"#fff\" stroke-width=\"1.2\"><title>boost at " << Sec(ms)
                << "</title></circle>";
        }
        for (const auto& [y, label] :
             {std::make_pair(hTop, "health fraction"), std::make_pair(sTop, "skills")})
            out << "<text x=\"" << left + 5 << "\" y=\"" << F(y + 11)
                << "\" font-size=\"10\" fill=\"#868e96\" "
                   "paint-order=\"stroke\" stroke=\"#fff\" stroke-width=\"3\">"
                << label << "</text>";
        out << "</g>\n";
    }
    out << "</svg>\n";
}

void WriteSkillLegend(std::ostream& out) {
    out << "<div class=\"chips\" style=\"margin:0 0 10px\">";
    for (int s = 0; s < 11; ++s)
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

void Card(std::ostream& out, const std::string& value, const std::string& label,
          const char* cls = "") {
    out << "<div class=\"card " << cls << "\"><div class=\"value\">" << value
        << "</div><div class=\"label\">" << label << "</div></div>";
}

} // namespace

void WriteReportHtml(const Scenario& scenario, const Account& a, std::ostream& out) {
    const std::string title = a.scenarioName.empty() ? a.scenarioPath : a.scenarioName;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>Zarvok run: " << Esc(title) << "</title>\n<style>" << Css
        << "</style>\n</head>\n<body>\n<main>\n";
    out << "<header><div class=\"eyebrow\">Zarvok simulator report</div><h1>" << Esc(title)
        << "</h1>";
    if (!a.description.empty())
        out << "<p class=\"lead\">" << Esc(a.description) << "</p>";
    out << "<div class=\"meta\">" << Esc(a.scenarioPath) << " &#183; " << Sec(a.endMs)
        << " simulated &#183; " << Thousands(a.passes) << " passes at " << F(a.frameMs, 3)
        << " ms a frame &#183; " << Thousands(a.actorsInWorld) << " actors</div></header>\n";

    const bool budgetOk = a.mismatchCount == 0;
    const bool ruleOk = a.skillsWrong == 0;
    out << "<div class=\"cards\">";
    Card(out, Thousands(a.notifications.size()), "notifications");
    Card(out, Thousands(a.boosts.size() + a.boostsDropped),
         a.skillsChecked == 0 ? "boosts"
         : ruleOk             ? "boosts, all by the rule"
                              : "boosts, some against the rule",
         a.skillsChecked == 0 ? ""
         : ruleOk             ? "ok"
                              : "bad");
    Card(out, Thousands(a.toggles.size()), "toggles");
    Card(out, budgetOk ? "all equal" : Thousands(a.mismatchCount) + " differ",
         "game calls per pass vs budget", budgetOk ? "ok" : "bad");
    Card(out, Thousands(a.maxCallsInPass), "most game calls in a pass");
    Card(out, Thousands(a.errorCount), "engine errors", a.errorCount == 0 ? "ok" : "bad");
    out << "</div>\n";

    out << "<section id=\"map\"><h2>One sweep, seen from above</h2><p class=\"sub\">";
    if (a.map.present)
        out << "Pass " << a.map.pass << " at " << Sec(a.map.timeMs) << ": the first sweep that "
            << (std::any_of(a.map.actors.begin(), a.map.actors.end(),
                            [](const MapActor& m) { return m.boosted; })
                    ? "led to a boost"
                : std::any_of(a.map.actors.begin(), a.map.actors.end(),
                              [](const MapActor& m) { return m.listed; })
                    ? "listed an actor"
                    : "ran")
            << ". North is up; the grid lines are 1000 units apart.";
    out << "</p><div class=\"mapwrap\"><div>";
    WriteMap(scenario, a, out);
    out << "</div><div>";
    WriteMapSide(a, out);
    out << "</div></div></section>\n";

    out << "<section id=\"timeline-section\"><h2>Timeline</h2><p class=\"sub\">Each actor's health "
           "fraction "
           "and eleven skills over the run, with the combat, the 45-second sweep window and the "
           "notifications.";
    if (a.actorsNotShown > 0)
        out << " " << a.actorsNotShown << " more listed actors are not drawn.";
    out << "</p>";
    WriteSkillLegend(out);
    WriteTimeline(scenario, a, out);
    out << "</section>\n";

    out << "<section id=\"boosts\"><h2>Boosts</h2><p class=\"sub\">Every boost, each skill before "
           "&#8594; after. "
           "The rule: after = min(160, before + 20 &#215; (1 &#8722; health)), computed in double "
           "and "
           "stored as a 32-bit float.</p>";
    if (a.boosts.empty())
        out << "<p>None.</p>";
    else {
        out << "<div class=\"scroll\"><table class=\"data\"><tr><th class=\"num\">time</th><th "
               "class=\"num\">pass</th>"
               "<th>actor</th><th class=\"num\">health</th><th>skills</th><th>rule</th></tr>";
        for (const BoostRecord& b : a.boosts) {
            out << "<tr><td class=\"num\">" << Sec(b.timeMs) << "</td><td class=\"num\">" << b.pass
                << "</td><td class=\"nw\">" << Esc(b.actor) << "</td><td class=\"num\">"
                << F(b.health, 3) << "</td><td><div class=\"chips\">";
            for (const SkillChange& s : b.skills)
                out << "<span class=\"chip\">" << Esc(s.name) << " <b>" << ShortNumber(s.before)
                    << " &#8594; " << ShortNumber(s.after) << "</b></span>";
            out << "</div></td><td>"
                << (b.ruleHolds ? "<span class=\"pill ok\">holds</span>"
                                : "<span class=\"pill bad\">broken</span>")
                << "</td></tr>";
        }
        out << "</table></div>";
        if (a.boostsDropped > 0)
            out << "<p class=\"sub\">" << a.boostsDropped
                << " later boosts are counted but not listed.</p>";
    }
    out << "</section>\n";

    out << "<section id=\"notifications\"><h2>Notifications and toggles</h2>";
    if (a.notifications.empty())
        out << "<p>None.</p>";
    else {
        out << "<div class=\"scroll\"><table class=\"data\"><tr><th class=\"num\">time</th><th "
               "class=\"num\">pass</th>"
               "<th>text</th><th>about</th></tr>";
        size_t toggle = 0;
        for (const NotificationRecord& n : a.notifications) {
            std::string about = n.actor.empty() ? "" : "after boosting " + Esc(n.actor);
            if (n.text != WarningText && toggle < a.toggles.size()) {
                const ToggleRecord& t = a.toggles[toggle++];
                about = "toggle: state now " + std::to_string(t.stateAfter) + ", behaviour " +
                        (t.stateAfter == 0 ? "on" : "off");
            }
            out << "<tr><td class=\"num\">" << Sec(n.timeMs) << "</td><td class=\"num\">" << n.pass
                << "</td><td>" << Esc(n.text) << "</td><td>" << about << "</td></tr>";
        }
        out << "</table></div>";
    }
    if (!a.edits.empty()) {
        out << "<h2 style=\"margin-top:16px\">Settings edits by hand</h2><table "
               "class=\"data\"><tr><th class=\"num\">time</th>"
               "<th>edit</th><th class=\"num\">state after</th></tr>";
        for (const NoteRecord& e : a.edits)
            out << "<tr><td class=\"num\">" << Sec(e.timeMs) << "</td><td>" << Esc(e.text)
                << "</td><td class=\"num\">" << e.value << "</td></tr>";
        out << "</table>";
    }
    out << "</section>\n";

    out << "<section id=\"budget\"><h2>Game calls per pass</h2><p class=\"sub\">The budget of a "
           "pass: its own calls "
           "(2 out of combat, 3 in combat, 4 on the pass that opens the window), per sweep 4 a "
           "sample, 49 a sample "
           "not finding the player and 1 a listing, the examination (GetForm and one health read "
           "per listed actor, "
           "more for actors in the band: the baseline, the re-read, 23 calls and the warning per "
           "boost), and 1 per "
           "toggle.</p><table class=\"data\"><tr><th>kind of pass</th><th class=\"num\">passes</th>"
           "<th class=\"num\">calls</th><th class=\"num\">budget</th><th "
           "class=\"num\">equal</th></tr>";
    for (const PassKindStats& k : a.kinds) {
        if (k.passes == 0)
            continue;
        auto range = [](uint64_t lo, uint64_t hi) {
            return lo == hi ? Thousands(lo) : Thousands(lo) + "&#8211;" + Thousands(hi);
        };
        out << "<tr><td>" << k.name << "</td><td class=\"num\">" << Thousands(k.passes)
            << "</td><td class=\"num\">" << range(k.callsMin, k.callsMax)
            << "</td><td class=\"num\">" << range(k.budgetMin, k.budgetMax)
            << "</td><td class=\"num\">"
            << (k.matching == k.passes
                    ? "<span class=\"pill ok\">all</span>"
                    : "<span class=\"pill bad\">" + Thousands(k.matching) + "</span>")
            << "</td></tr>";
    }
    out << "</table>";
    for (const SweepBreakdown& s : a.sweeps)
        out << "<p class=\"sub\" style=\"margin-top:10px\">"
            << (&s == &a.sweeps.front() ? "First sweep" : "Costliest sweep") << ", pass " << s.pass
            << " at " << Sec(s.timeMs) << ": " << s.own << " own" << (s.toggle ? " + 1 toggle" : "")
            << " + 4 &#215; " << s.samples << " samples + 49 &#215; " << s.notPlayer
            << " not finding the player + " << s.listings << " listings + " << s.examination
            << " examination = <b>" << Thousands(s.budget) << "</b>; the plugin made "
            << Thousands(s.calls) << ".</p>";
    if (!a.mismatches.empty()) {
        out << "<table class=\"data\" style=\"margin-top:10px\"><tr><th class=\"num\">pass</th><th "
               "class=\"num\">time</th>"
               "<th>kind</th><th class=\"num\">calls</th><th class=\"num\">budget</th><th>what "
               "differs</th></tr>";
        for (const PassMismatch& m : a.mismatches)
            out << "<tr><td class=\"num\">" << m.pass << "</td><td class=\"num\">" << Sec(m.timeMs)
                << "</td><td>" << m.kind << "</td><td class=\"num\">" << m.calls
                << "</td><td class=\"num\">" << m.budget << "</td><td>" << Esc(m.why)
                << "</td></tr>";
        out << "</table>";
    }
    out << "</section>\n";

    if (a.errorCount > 0 || a.strayIniWritten) {
        out << "<section id=\"errors\"><h2>Engine errors</h2><ul>";
        for (const std::string& e : a.errors)
            out << "<li>" << Esc(e) << "</li>";
        if (a.errorCount > a.errors.size())
            out << "<li>and " << a.errorCount - a.errors.size() << " more</li>";
        if (a.strayIniWritten)
            out << "<li>A Zarvok.ini was written in the game's current directory, where the plugin "
                   "never reads it.</li>";
        out << "</ul></section>\n";
    }
    out << "<footer>" << (a.traceFile.empty() ? "" : "trace: trace.jsonl &#183; ")
        << "account: account.json &#183; game folder: " << Esc(a.gameFolder)
        << "</footer>\n</main>\n</body>\n</html>\n";
}

} // namespace sim
