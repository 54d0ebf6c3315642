/*
 * Draws one actor's part of the report as an SVG group: a health chart, a strip of listed
 * intervals, a skill chart and a line of verdicts. WriteActorPanel picks the timeline by index and
 * builds a Panel, which fixes where each part stands and how values scale; the writers then read
 * that Panel and append to the one stream. Times become x through the layout's axis, values become
 * y through the Panel. SVG paints in the order of writing, so the order of the calls, and of the
 * loops within them, settles which marks lie on top.
 */
#include "sim/report/ActorPanelSvg.h"

#include "sim/account/TextFormat.h"
#include "sim/account/VerdictText.h"
#include "sim/report/MapLabels.h"
#include "sim/report/ReportLimits.h"
#include "sim/report/ReportStyle.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace sim {

namespace {

// One actor's panel, from its top: where its three parts stand and their scales.
struct Panel {
    // Held by reference, so the layout must outlive the panel.
    const Layout& l;
    double top, hTop, hBottom, lTop, sTop, sBottom, skillTop;
    // Each edge is worked out from the one before it, so the members must stay declared in this
    // order, top to bottom. With panelsTop 100, panelH 150 and panelGap 20, the panel at index 2
    // begins at 100 + 2 * 170 = 440.
    Panel(const Layout& layout, const ActorTimeline& t, size_t index)
        : l(layout), top(l.panelsTop + index * (l.panelH + l.panelGap)), hTop(top),
          hBottom(top + l.healthH), lTop(hBottom + l.innerGap), sTop(lTop + l.listedH + l.innerGap),
          sBottom(sTop + l.skillsH) {
        // Values that are not finite have no say in the scale; a single infinity would push it to
        // its limit.
        float maxSkill = 0;
        for (float v : t.startSkills)
            if (std::isfinite(v))
                maxSkill = std::max(maxSkill, v);
        for (const auto& step : t.skillSteps)
            for (float v : step.second)
                if (std::isfinite(v))
                    maxSkill = std::max(maxSkill, v);
        // A tenth of headroom, rounded up to a multiple of 40 and kept within 200 to 400. A
        // highest skill of 230 gives 253, so the axis ends at 280; 100 gives 120, raised to 200;
        // 1e7 is held at 400.
        skillTop = std::min(SkillAxisMost, std::max(200.0, std::ceil(maxSkill * 1.1 / 40) * 40));
    }
    // The skill axis sizes itself to the skills up to this; a skill beyond is drawn at
    // the axis's edge and named in the panel.
    static constexpr double SkillAxisMost = 400;
    // SVG's y grows downward, so a higher skill gets a smaller y. The clamp puts a value off the
    // axis on its nearer edge, and skillTop is at least 200, so the division is sound.
    double SkillY(double v) const {
        return sBottom - l.skillsH * std::clamp(v / skillTop, 0.0, 1.0);
    }
    // Fraction 1 is the chart's top edge and 0 its bottom; a fraction outside that range is drawn
    // on the edge.
    double HealthY(double h) const { return hBottom - l.healthH * std::clamp(h, 0.0, 1.0); }
};

// Draws the band, the fraction the scenario gives, and the plugin's reads.
void WriteHealth(const Panel& p, const ActorTimeline& t, const Account& a, std::ostream& out) {
    const Layout& l = p.l;
    const Axis& ax = l.ax;
    out << "<rect x=\"" << l.left << "\" y=\"" << Fixed(p.hTop) << "\" width=\"" << Fixed(l.plotW)
        << "\" height=\"" << l.healthH << "\" fill=\"#fff\" stroke=\"#dee2e6\"/>";
    Shade(out, ax, a.sweeping, p.hTop, l.healthH, "#fff4e6", "sweep-window", "sweeping");
    // A rect is placed by its top edge, which is the larger fraction, 0.35; the height is the
    // distance down to 0.05, three tenths of the chart.
    out << "<rect class=\"band\" x=\"" << l.left << "\" y=\"" << Fixed(p.HealthY(0.35))
        << "\" width=\"" << Fixed(l.plotW) << "\" height=\""
        << Fixed(p.HealthY(0.05) - p.HealthY(0.35))
        << "\" fill=\"#ffec99\" opacity=\"0.75\"><title>the band "
           "0.05 to 0.35, in which the plugin boosts</title></rect>";
    std::ostringstream d;
    if (t.named && !t.healthCurve.empty()) {
        const std::vector<TimedValue>& h = t.healthCurve;
        // The line starts at time 0 with the first value, even where the first point comes later.
        d << "M" << Fixed(ax.X(0)) << ' ' << Fixed(p.HealthY(h.front().value));
        for (size_t i = 0; i < h.size(); ++i) {
            // A curve that is not linear holds its value until the next point, then jumps. From
            // 1.0 to 0.3 at 1000 ms, it runs level at 1.0 to 1000 ms, then straight down to 0.3.
            if (i > 0 && !t.healthLinear)
                d << " L" << Fixed(ax.X(h[i].timeMs)) << ' ' << Fixed(p.HealthY(h[i - 1].value));
            d << " L" << Fixed(ax.X(h[i].timeMs)) << ' ' << Fixed(p.HealthY(h[i].value));
        }
        // The last value holds to the end of the plot.
        d << " L" << Fixed(ax.X(l.endMs)) << ' ' << Fixed(p.HealthY(h.back().value));
    } else {
        // A named actor without a curve is drawn at full health, any other at its constant health;
        // both give one level line.
        const double v = t.named ? 1.0 : t.constantHealth;
        d << "M" << Fixed(ax.X(0)) << ' ' << Fixed(p.HealthY(v)) << " L" << Fixed(ax.X(l.endMs))
          << ' ' << Fixed(p.HealthY(v));
    }
    out << "<path class=\"health\" d=\"" << d.str()
        << "\" fill=\"none\" stroke=\"#2b8a3e\" stroke-width=\"2\"><title>health "
           "fraction</title></path>";
    // The reads come after the line, so their circles show on top of it. A read that is not finite
    // has no place on the axis and gets none.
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
    // Drawn decides from an interval's place in the list and the list's length whether it gets a
    // bar.
    for (size_t k = 0; k < t.listed.size(); ++k) {
        if (!Drawn(k, t.listed.size()))
            continue;
        const Interval& i = t.listed[k];
        const double x = l.ax.X(i.startMs);
        // At least 1.5 wide, so that a very short listing can still be seen and pointed at.
        out << "<rect class=\"listed\" x=\"" << Fixed(x) << "\" y=\"" << Fixed(p.lTop)
            << "\" width=\"" << Fixed(std::max(1.5, l.ax.X(i.endMs) - x)) << "\" height=\""
            << l.listedH << "\" fill=\"" << ListedColour << "\" rx=\"2\"><title>listed "
            << Seconds(i.startMs) << " to " << Seconds(i.endMs) << "</title></rect>";
    }
}

// Names the skills that go off the axis, with the value farthest off: "onehanded 1e+07".
std::vector<std::string> OffAxis(const Panel& p, const ActorTimeline& t) {
    // Distance is measured from the middle of the axis, so both ends count alike. On an axis to
    // 200, the middle is 100: -50 lies 150 away and beats 210, which lies 110 away.
    std::vector<std::string> off;
    for (size_t s = 0; s < SkillValues().size(); ++s) {
        float far = t.startSkills[s];
        for (const auto& step : t.skillSteps)
            if (std::fabs(step.second[s] - p.skillTop / 2) > std::fabs(far - p.skillTop / 2))
                far = step.second[s];
        // One test is enough for the skill: when its farthest value is on the axis, the nearer
        // ones are too. A value exactly on an edge is not named.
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
    // skillTop is a multiple of 40, so the last line falls on the chart's top edge: an axis to 200
    // gets six lines, 0 to 200. The small allowance keeps that last line if the sum is rounded.
    for (double v = 0; v <= p.skillTop + 1e-9; v += 40) {
        out << "<line x1=\"" << l.left << "\" y1=\"" << Fixed(p.SkillY(v)) << "\" x2=\"" << l.ax.x1
            << "\" y2=\"" << Fixed(p.SkillY(v)) << "\" stroke=\"#f1f3f5\"/>";
        out << "<text x=\"" << l.left - 6 << "\" y=\"" << Fixed(p.SkillY(v) + 3)
            << "\" text-anchor=\"end\">" << Fixed(v, 0) << "</text>";
    }
    out << "</g>";
    // The axis reaches at least 200, so the line at 160 is inside the chart in every panel.
    out << "<line x1=\"" << l.left << "\" y1=\"" << Fixed(p.SkillY(160)) << "\" x2=\"" << l.ax.x1
        << "\" y2=\"" << Fixed(p.SkillY(160))
        << "\" stroke=\"#868e96\" stroke-dasharray=\"6 4\"/><text x=\"" << l.ax.x1 + 6 << "\" y=\""
        << Fixed(p.SkillY(160) + 3) << "\" font-size=\"10\" fill=\"#495057\">cap</text>";
}

// Draws a point on each skill's line at the start and after each boost, up to
// SkillPointsMost of them, each titled with its skill and value.
void WriteSkillPoints(const Panel& p, const ActorTimeline& t, std::ostream& out) {
    const Axis& ax = p.l.ax;
    const size_t steps = t.skillSteps.size();
    out << "<g class=\"skill-points\">";
    // Here k = 0 is the start and k stands for boost k - 1, hence the shift by one below. The
    // start is drawn whatever the number of boosts.
    for (size_t k = 0; k <= steps; ++k) {
        if (k > 0 && !Drawn(k - 1, steps, SkillPointsMost))
            continue;
        const double ms = k == 0 ? 0 : t.skillSteps[k - 1].first;
        const SkillValues& values = k == 0 ? t.startSkills : t.skillSteps[k - 1].second;
        for (size_t s = 0; s < values.size(); ++s)
            out << "<circle class=\"skill-point\" cx=\"" << Fixed(ax.X(ms)) << "\" cy=\""
                << Fixed(p.SkillY(values[s])) << "\" r=\"2.2\" fill=\"" << SkillColours[s]
                << "\"><title>" << SkillNames[s] << " " << ShortNumber(values[s])
                << (k == 0 ? " at the start" : " after the boost at " + Seconds(ms))
                << "</title></circle>";
    }
    out << "</g>";
}

// Draws the eleven skills, step by step at each boost, under the cap.
void WriteSkills(const Panel& p, const ActorTimeline& t, std::ostream& out) {
    const Layout& l = p.l;
    const Axis& ax = l.ax;
    const size_t steps = t.skillSteps.size();
    WriteSkillAxis(p, out);
    // The boost lines, the skill paths and the markers ask Drawn with the same index and count, so
    // they keep the same boosts and line up. The points have a limit of their own.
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
        // A boost that is not drawn leaves v alone, so the line stays level until the next drawn
        // one and takes up the whole change there. With 100, then 110 left out, then 120, it steps
        // from 100 to 120 at the last.
        for (size_t k = 0; k < steps; ++k) {
            if (!Drawn(k, steps))
                continue;
            const auto& [ms, values] = t.skillSteps[k];
            // Two corners make a step: level at the old value up to the boost, then upright to the
            // new one.
            path << " L" << Fixed(ax.X(ms)) << ' ' << Fixed(p.SkillY(v));
            v = values[static_cast<size_t>(s)];
            path << " L" << Fixed(ax.X(ms)) << ' ' << Fixed(p.SkillY(v));
        }
        path << " L" << Fixed(ax.X(l.endMs)) << ' ' << Fixed(p.SkillY(v));
        out << "<path class=\"skill\" d=\"" << path.str() << "\" fill=\"none\" stroke=\""
            << SkillColours[s] << "\" stroke-width=\"1.5\" stroke-linejoin=\"round\"><title>"
            << SkillNames[s] << "</title></path>";
    }
    WriteSkillPoints(p, t, out);
    // Each boost's marker names every skill before and after it.
    for (size_t k = 0; k < steps; ++k) {
        if (!Drawn(k, steps))
            continue;
        // The values come from the boost just before, drawn or not, so the title tells what this
        // boost alone changed, even where the line's step covers several.
        const SkillValues& before = k == 0 ? t.startSkills : t.skillSteps[k - 1].second;
        out << "<circle class=\"boost\" cx=\"" << Fixed(ax.X(t.skillSteps[k].first)) << "\" cy=\""
            << Fixed(p.sTop) << "\" r=\"4\" fill=\"" << BoostedColour
            << "\" stroke=\"#fff\" stroke-width=\"1.2\"><title>boost at "
            << Seconds(t.skillSteps[k].first) << ":";
        for (size_t s = 0; s < SkillValues().size(); ++s)
            out << (s == 0 ? " " : ", ") << SkillNames[s] << " " << ShortNumber(before[s])
                << " &#8594; " << ShortNumber(t.skillSteps[k].second[s]);
        out << "</title></circle>";
    }
    // Written last, with a white outline around the letters, so that the text can be read over the
    // lines.
    std::string off;
    for (const std::string& skill : OffAxis(p, t))
        off += (off.empty() ? "" : ", ") + skill;
    if (!off.empty())
        out << "<text class=\"off-axis\" x=\"" << ax.x1 - 5 << "\" y=\"" << Fixed(p.sTop + 11)
            << "\" font-size=\"10\" fill=\"#c92a2a\" text-anchor=\"end\" paint-order=\"stroke\" "
               "stroke=\"#fff\" stroke-width=\"3\">off the axis, drawn at its edge: "
            << off << "</text>";
}

// Writes under the panel what became of the actor's listings, verdict by verdict, each
// titled with what its latest case rests on.
void WriteVerdicts(const Panel& p, const ActorTimeline& t, const Account& a, std::ostream& out) {
    // Found by handle, not by position; null means the account holds no listings for this actor.
    const ActorVerdicts* verdicts = nullptr;
    for (const ActorVerdicts& v : a.listedActors)
        if (v.handle == t.handle)
            verdicts = &v;
    const double y = p.sBottom + Layout::verdictsDown;
    double x = p.l.left;
    out << "<g class=\"actor-verdicts\" font-size=\"11\" fill=\"#495057\">";
    if (verdicts == nullptr)
        out << "<text x=\"" << Fixed(x) << "\" y=\"" << Fixed(y)
            << "\">never listed by the sweep</text>";
    else {
        const std::string span = "listed " + ListedSpan(*verdicts) + ":";
        out << "<text class=\"listed-span\" x=\"" << Fixed(x) << "\" y=\"" << Fixed(y) << "\">"
            << span << "</text>";
        // x is where the next text begins: past this one's scaled width and a gap. A LabelWidth of
        // 60 moves it by 55 + 8 here, and by 55 + 14 after a verdict.
        x += LabelWidth(span) * 11 / 12 + 8;
    }
    // The null test in the condition ends the loop at once for an actor never listed. k serves as
    // index into the counts and the table and as the Verdict itself, so all three must keep one
    // order.
    for (int k = 0; verdicts != nullptr && k < VerdictCount; ++k) {
        const uint64_t n = verdicts->counts[static_cast<size_t>(k)];
        if (n == 0)
            continue;
        const std::string text = Thousands(n) + " " + VerdictTable[k].brief;
        out << "<text class=\"verdict " << VerdictTable[k].key << "\" x=\"" << Fixed(x) << "\" y=\""
            << Fixed(y) << "\"><title>"
            << EscapeHtml(VerdictItem(*verdicts, static_cast<Verdict>(k))) << "</title>" << text
            << "</text>";
        x += LabelWidth(text) * 11 / 12 + 14;
    }
    out << "</g>";
}

} // namespace

// The index picks the actor and also sets how far down the panel stands; it must be below the
// number of actors.
void WriteActorPanel(const Layout& l, const Account& a, size_t index, std::ostream& out) {
    const ActorTimeline& t = a.actors[index];
    const Panel p(l, t, index);
    out << "<g class=\"actor-panel\">\n";
    // The label has room for a short name only, so the title carries the name too. Escaping comes
    // after shortening, so a cut cannot fall inside an escape such as &amp;.
    out << "<text x=\"12\" y=\"" << Fixed(p.top + 11)
        << "\" font-size=\"13\" font-weight=\"650\"><title>" << ShownText(t.name) << "</title>"
        << EscapeHtml(Shortened(PrintableText(t.name), 18)) << "</text>";
    out << "<text x=\"12\" y=\"" << Fixed(p.top + 27) << "\" font-size=\"11\" fill=\"#656d76\">"
        << Thousands(t.listings) << " listing" << (t.listings == 1 ? "" : "s") << ", "
        << Thousands(t.boosts) << " boost" << (t.boosts == 1 ? "" : "s") << "</text>";
    out << "<text x=\"" << l.left - 8 << "\" y=\"" << Fixed(p.lTop + 7)
        << "\" font-size=\"10\" fill=\"" << ListedColour << "\" text-anchor=\"end\">listed</text>";
    WriteHealth(p, t, a, out);
    WriteListed(p, t, out);
    WriteSkills(p, t, out);
    WriteVerdicts(p, t, a, out);
    // The two captions lie inside the charts, so they are written after them, outlined in white,
    // to stay readable over the curves.
    for (const auto& [y, label] :
         {std::make_pair(p.hTop, "health fraction"), std::make_pair(p.sTop, "skills")})
        out << "<text x=\"" << l.left + 5 << "\" y=\"" << Fixed(y + 11)
            << "\" font-size=\"10\" fill=\"#868e96\" "
               "paint-order=\"stroke\" stroke=\"#fff\" stroke-width=\"3\">"
            << label << "</text>";
    out << "</g>\n";
}

} // namespace sim
