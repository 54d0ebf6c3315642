// The timeline of the run: the combat, the sweep windows, the behaviour's off
// periods, keys and hand edits, the notifications, and a panel per actor with its
// health fraction, when the sweep listed it, and its eleven skills with the boosts.
#include "sim/report/TimelineSvg.h"

#include "sim/account/PluginTexts.h"
#include "sim/account/TextFormat.h"
#include "sim/report/ActorPanelSvg.h"
#include "sim/report/ReportLimits.h"
#include "sim/report/ReportStyle.h"
#include "sim/report/TimelineLayout.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace sim {

namespace {

// Picks the smallest listed step that cuts the run into 14 intervals or fewer, so ticks stand at
// least 67 apart on the 940 wide plot. A run of 100 s makes 20 intervals at 5 s but 10 at 10 s, so
// its step is 10.
double TickStep(double seconds) {
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (seconds / step <= 14)
            return step;
    // Reached only past 8400 s, where even 600 s steps make more than 14 intervals. 20000 s is
    // still too long for 1200 and gets 2400.
    double step = 1200;
    while (seconds / step > 14)
        step *= 2;
    return step;
}

// Draws a grid line and a label per tick, from the notifications' base line to the chart's bottom.
void WriteTimeAxis(const Layout& l, std::ostream& out) {
    const double step = TickStep(l.endMs / 1000.0);
    out << "<g class=\"time-axis\" font-size=\"11\" fill=\"#656d76\">";
    // The small allowance keeps a tick that falls on the run's end from being lost to rounding. A
    // run of 30000 ms has a 5 s step and seven ticks, 0 to 30.
    for (double t = 0; t <= l.endMs / 1000.0 + 1e-9; t += step) {
        const double x = l.ax.X(t * 1000);
        out << "<line x1=\"" << Fixed(x) << "\" y1=\"" << l.eventsTop + l.eventsH << "\" x2=\""
            << Fixed(x) << "\" y2=\"" << Fixed(l.chartBottom) << "\" stroke=\"#eef1f4\"/>";
        out << "<text x=\"" << Fixed(x) << "\" y=\"" << Fixed(l.chartBottom + 16)
            << "\" text-anchor=\"middle\">" << Fixed(t, t == std::floor(t) ? 0 : 1) << " s</text>";
    }
    out << "</g>\n";
}

// Must be written before the lane's spans, since a later frame would cover them.
void WriteLaneFrame(const Layout& l, double y, const char* name, std::ostream& out) {
    out << "<text x=\"12\" y=\"" << Fixed(y + 11) << "\" font-size=\"12\">" << name << "</text>";
    out << "<rect x=\"" << l.left << "\" y=\"" << Fixed(y) << "\" width=\"" << Fixed(l.plotW)
        << "\" height=\"" << l.laneH << "\" fill=\"#f1f3f5\" rx=\"3\"/>";
}

// Writes in each span of sweeping how long it ran: a window runs 45 s at most, and a
// toggle or the fight's end closes it sooner. A span too narrow for its length keeps it
// in its title.
void WriteSweepLengths(const Layout& l, const std::vector<Interval>& spans, double y,
                       std::ostream& out) {
    out << "<g class=\"sweep-lengths\" font-size=\"10\" fill=\"#fff\" text-anchor=\"middle\">";
    for (size_t k = 0; k < spans.size(); ++k) {
        const Interval& i = spans[k];
        // An open span is measured to the end of the timeline, as in Shade, so the written length
        // agrees with the bar and its title.
        const double end = std::isfinite(i.endMs) ? i.endMs : l.endMs;
        const std::string text = Fixed((end - i.startMs) / 1000.0) + " s";
        const double x0 = l.ax.X(i.startMs), x1 = l.ax.X(end);
        // Drawn gets the same index and count as in Shade, so a length is written only on a bar
        // that was shaded. The text is taken as 6 a character plus 6 of margin: six characters
        // need 42.
        if (Drawn(k, spans.size()) && x1 - x0 >= text.size() * 6.0 + 6)
            out << "<text class=\"sweep-length\" x=\"" << Fixed((x0 + x1) / 2) << "\" y=\""
                << Fixed(y + 10.5) << "\">" << text << "</text>";
    }
    out << "</g>\n";
}

// Draws the combat, the sweep window and the behaviour's off periods, a lane each.
void WriteLanes(const Layout& l, const Account& a, std::ostream& out) {
    struct Lane {
        const char* name;
        const std::vector<Interval>* spans;
        const char* fill;
        const char* cls;
    };
    // The table must hold Layout::lanes - 1 entries, because the loop below indexes it by that
    // count; the last lane is left to WriteKeysAndEdits.
    const Lane lanes[] = {
        {"in combat", &a.combat, "#ffa8a8", "combat"},
        {"sweeping", &a.sweeping, "#e8590c", "sweep-window"},
        {"behaviour off", &a.behaviourOff, "#868e96", "behaviour-off"},
    };
    for (int i = 0; i < Layout::lanes - 1; ++i) {
        // Lanes stand 19 apart, height 14 plus gap 5, so these three start at 74, 93 and 112.
        const double y = l.lanesTop + i * (l.laneH + l.laneGap);
        WriteLaneFrame(l, y, lanes[i].name, out);
        Shade(out, l.ax, *lanes[i].spans, y, l.laneH, lanes[i].fill, lanes[i].cls, lanes[i].name);
        // Comparing addresses finds the sweeping lane whatever its place in the table. The lengths
        // come after Shade so that the white text lies on the bars.
        if (lanes[i].spans == &a.sweeping)
            WriteSweepLengths(l, a.sweeping, y, out);
    }
}

// Draws the last lane: keys held down, and hand edits of the settings file.
void WriteKeysAndEdits(const Layout& l, const Account& a, std::ostream& out) {
    const double y = l.lanesTop + (Layout::lanes - 1) * (l.laneH + l.laneGap);
    WriteLaneFrame(l, y, "keys, edits", out);
    // Holds the latest press of each key that is not yet released; a bar is drawn only at the
    // release. Different keys may overlap, a release without a press is passed over, and a key
    // still down when the list ends gets no bar.
    std::map<uint8_t, double> downAt;
    size_t held = 0;
    for (const NoteRecord& k : a.keys) {
        // The limit counts finished bars, not records, and ends only this loop; the edits below
        // are still drawn.
        if (held >= PanelMost)
            break;
        if (k.value != 0)
            downAt[k.virtualKey] = k.timeMs;
        else if (downAt.count(k.virtualKey)) {
            const double x = l.ax.X(downAt[k.virtualKey]);
            char key[16];
            std::snprintf(key, sizeof key, "key 0x%02X", k.virtualKey);
            // A quick tap is widened to 3 so that it can be seen; its title keeps the real times.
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
        // A diamond as tall as the lane, with its top point at the edit's time: 5 right and 7
        // down, 5 left and 7 down, 5 left and 7 up, then closed.
        out << "<path class=\"edit\" d=\"M" << Fixed(x) << ' ' << Fixed(y) << " l5 "
            << Fixed(l.laneH / 2) << " l-5 " << Fixed(l.laneH / 2) << " l-5 " << Fixed(-l.laneH / 2)
            << " z\" fill=\"#f08c00\" stroke=\"#fff\"><title>" << Seconds(e.timeMs) << ": "
            << ShownText(e.text, DescriptionBytes) << "; state now " << e.value
            << "</title></path>";
    }
}

// Draws a marker for each notification, with labels on up to three rows; toggles also
// draw a line down the whole chart.
void WriteNotifications(const Layout& l, const Account& a, std::ostream& out) {
    const double base = l.eventsTop + l.eventsH;
    out << "<text x=\"12\" y=\"" << Fixed(base - 22)
        << "\" font-size=\"12\" font-weight=\"600\">notifications</text>";
    out << "<text x=\"12\" y=\"" << Fixed(base - 7) << "\" font-size=\"11\" fill=\"#656d76\">"
        << Thousands(a.notifications.size()) << " shown</text>";
    out << "<line x1=\"" << l.left << "\" y1=\"" << Fixed(base) << "\" x2=\"" << l.ax.x1
        << "\" y2=\"" << Fixed(base) << "\" stroke=\"#adb5bd\"/>";
    out << "<g class=\"notifications\">";
    // The right edge of the last label in each row, lowest row first. The far negative start lets
    // a first label fit.
    double rowEnd[3] = {-1e9, -1e9, -1e9};
    double lastWarningMs = -1e9;
    size_t drawn = 0;
    for (const NotificationRecord& n : a.notifications) {
        // Stops after the first PageMost markers, while the count written above covers the whole
        // list.
        if (++drawn > PageMost)
            break;
        const double x = l.ax.X(n.timeMs);
        const bool warning = n.text == WarningText;
        const bool on = n.text == ActivatedText;
        const bool off = n.text == InactivatedText;
        // A text that is none of the three known ones takes the last colour here and the label
        // "not saved" below.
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
            << ShownText(n.text) << (n.actor.empty() ? "" : " (" + ShownText(n.actor) + ")")
            << "</title></path>";
        const std::string label = warning ? "Be Careful!"
                                  : on    ? "Activated"
                                  : off   ? "Inactivated"
                                          : "not saved";
        // An estimate of the label's width: "Activated" has 9 characters and comes to 63.8, half
        // of it on each side of the marker.
        const double w = label.size() * 6.2 + 8;
        // A warning soon after another needs no label of its own.
        const bool labelled = !warning || n.timeMs - lastWarningMs > 3000;
        // Set for unlabelled warnings too, so the 3 s run from the previous warning and not from
        // the last label: of warnings at 0, 2 and 4 s, only the first is labelled.
        if (warning)
            lastWarningMs = n.timeMs;
        // Takes the lowest row whose last label ends left of this one, with baselines at 53, 39
        // and 25 from the top. If none is free the label is dropped, and the marker still has its
        // title.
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

} // namespace

// Computes one Layout for all the parts, so they agree on the axis and the heights. Each actor
// adds 213 to the height: two give 172 + 426 + 12 = 610, and the grid then ends at 580.
void WriteTimeline(const Account& a, std::ostream& out) {
    const Layout l(a);
    out << "<svg id=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << l.width
        << "\" height=\"" << Fixed(l.height, 0) << "\" viewBox=\"0 0 " << l.width << ' '
        << Fixed(l.height, 0) << "\" role=\"img\" aria-label=\"Timeline of the run\">\n";
    // SVG paints in document order, so this order is the stacking: the grid lies beneath, the
    // notifications' dashed lines cross the lanes, and the actors' panels come on top.
    WriteTimeAxis(l, out);
    WriteLanes(l, a, out);
    WriteKeysAndEdits(l, a, out);
    WriteNotifications(l, a, out);
    for (size_t i = 0; i < a.actors.size(); ++i)
        WriteActorPanel(l, a, i, out);
    out << "</svg>\n";
}

// Writes HTML chips, separate from the SVG. The colours for held keys and hand edits are literals
// that repeat those in WriteKeysAndEdits, so a change there must be made here as well.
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
