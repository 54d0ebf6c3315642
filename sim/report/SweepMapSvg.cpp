// The map of one sweep, seen from above: the player, the 1800-unit circle of sample
// points and what each found, the actors coloured listed, boosted or overwritten.
#include "sim/report/SweepMapSvg.h"

#include "sim/account/TextFormat.h"
#include "sim/account/VerdictText.h"
#include "sim/report/MapLabels.h"
#include "sim/report/ReportLimits.h"
#include "sim/report/ReportStyle.h"

#include <map>
#include <string>
#include <vector>

namespace sim {

namespace {

// The map's square of 2 x 4200 units around the player, drawn 640 pixels wide.
struct MapView {
    // The view holds a reference to the map and pointers into its actors, so the map must outlive
    // it and its actor list must not change while the view is in use.
    const SweepMap& m;
    // Members are initialised in the order they are declared, so `k` has to follow `size` and
    // `half`. It is pixels per game unit: 640 / 8400, about 0.0762, which makes 1800 units about
    // 137 pixels.
    double size = 640, half = 4200, k = size / (2 * half);
    // Finds the actor behind the handle that a sample point recorded.
    std::map<uint32_t, const MapActor*> byHandle;
    // A crowded map draws the actors not listed small, and names fewer of them.
    bool crowded = m.actors.size() > 60;

    explicit MapView(const SweepMap& map) : m(map) {
        // The loop takes references so that the stored addresses are those of the map's own
        // actors. If two share a handle, the later one is kept.
        for (const MapActor& actor : m.actors)
            byHandle[actor.handle] = &actor;
    }
    // The player's position is subtracted, so the player is always at pixel 320. An actor 1000
    // units east lands at (1000 + 4200) x 0.0762, about 396.
    double X(double x) const { return (x - m.playerX + half) * k; }
    // Turned over against X, because north is the growing y of the game while an SVG's y grows
    // downwards: 1000 units north is (4200 - 1000) x 0.0762, about pixel 244, above the centre.
    double Y(double y) const { return (half - (y - m.playerY)) * k; }
    // An overwritten listing keeps the listed colour, drawn hollow.
    const char* ColourOf(uint32_t handle) const {
        // A handle that is not among the map's actors gets the neutral colour, so callers need not
        // check it first.
        auto it = byHandle.find(handle);
        if (it == byHandle.end())
            return OtherColour;
        const MapActor& actor = *it->second;
        // The first flag that holds decides, player before boosted before listed. KindOf tests in
        // the same order, which keeps a marker's colour and its kind in step.
        return actor.player    ? PlayerColour
               : actor.boosted ? BoostedColour
               : actor.listed  ? ListedColour
                               : OtherColour;
    }
};

// Draws a grid every 1000 units relative to the player, the sweep's reach (sample
// distance plus search radius) and the circle of sample points.
void WriteGround(const MapView& v, std::ostream& out) {
    const SweepMap& m = v.m;
    out << "<rect width=\"100%\" height=\"100%\" rx=\"8\" fill=\"#fbfcfd\" stroke=\"#d0d7de\"/>\n";
    out << "<g stroke=\"#e9ecef\" stroke-width=\"1\">";
    // The offsets are added to the player's position and X and Y take it away again, so the grid
    // falls on the same pixels in every map. Nine lines run each way; the outermost, at 4000, lies
    // about 15 pixels inside the edge of the 4200-unit half.
    for (int d = -4000; d <= 4000; d += 1000) {
        out << "<line x1=\"" << Fixed(v.X(m.playerX + d)) << "\" y1=\"0\" x2=\""
            << Fixed(v.X(m.playerX + d)) << "\" y2=\"" << v.size << "\"/>";
        out << "<line x1=\"0\" y1=\"" << Fixed(v.Y(m.playerY + d)) << "\" x2=\"" << v.size
            << "\" y2=\"" << Fixed(v.Y(m.playerY + d)) << "\"/>";
    }
    out << "</g>\n<g fill=\"#adb5bd\" font-size=\"10\">";
    // The step of 4000 gives just two passes, -2000 and +2000. Only the plus sign is written by
    // hand, since a negative number brings its own.
    for (int d = -2000; d <= 2000; d += 4000) {
        out << "<text x=\"" << Fixed(v.X(m.playerX + d) + 3) << "\" y=\"" << v.size - 6 << "\">"
            << (d > 0 ? "+" : "") << d << "</text>";
        out << "<text x=\"4\" y=\"" << Fixed(v.Y(m.playerY + d) - 3) << "\">" << (d > 0 ? "+" : "")
            << d << "</text>";
    }
    out << "</g>\n";
    const double cx = v.X(m.playerX), cy = v.Y(m.playerY), k = v.k;
    // A sample point stands 1800 units out and searches 1800 further, hence 3600. That is about
    // 274 pixels, which fits in the 320 from the centre to the edge. It is filled, so it has to be
    // drawn before the circle inside it.
    out << "<circle cx=\"" << Fixed(cx) << "\" cy=\"" << Fixed(cy) << "\" r=\"" << Fixed(3600 * k)
        << "\" fill=\"#f1f8ff\" stroke=\"#a5d8ff\" stroke-dasharray=\"5 5\"/>\n";
    out << "<circle class=\"sweep-circle\" cx=\"" << Fixed(cx) << "\" cy=\"" << Fixed(cy)
        << "\" r=\"" << Fixed(1800 * k)
        << "\" fill=\"none\" stroke=\"#495057\" stroke-width=\"1.2\"><title>the 1800-unit circle "
           "of sample points</title></circle>\n";
    // The label starts on the upper right diagonal. The circle crosses that diagonal at 0.707 of
    // its radius each way, so 0.72 puts the text just outside the line, at about (517, 123).
    out << "<text x=\"" << Fixed(cx + 3600 * k * 0.72) << "\" y=\"" << Fixed(cy - 3600 * k * 0.72)
        << "\" font-size=\"11\" fill=\"#74c0fc\">reach 3600</text>\n";
    out << "<text x=\"" << Fixed(cx + 1800 * k * 0.72 + 4) << "\" y=\""
        << Fixed(cy - 1800 * k * 0.72 - 4) << "\" font-size=\"11\" fill=\"#495057\">1800</text>\n";
}

// Draws where the player and the named actors walk during the run.
void WritePaths(const MapView& v, const std::vector<WalkedPath>& paths, std::ostream& out) {
    out << "<g class=\"paths\" fill=\"none\" stroke=\"#adb5bd\" stroke-width=\"1.5\" "
           "stroke-dasharray=\"2 4\" stroke-linecap=\"round\">";
    for (size_t i = 0; i < paths.size() && i < PageMost; ++i) {
        const WalkedPath& path = paths[i];
        out << "<polyline points=\"";
        // A long path is thinned but keeps its last point, so the line still ends where the walk
        // does. With 5000 points the stride is 3: points 0, 3, 6 up to 4998 are written, and then
        // 4999.
        for (size_t k = 0; k < path.points.size(); ++k)
            if (Drawn(k, path.points.size(), PageMost))
                out << Fixed(v.X(path.points[k].position.x)) << ','
                    << Fixed(v.Y(path.points[k].position.y)) << ' ';
        out << "\"><title>path of " << ShownText(path.name) << "</title></polyline>";
    }
    out << "</g>\n";
}

// Draws a line from each sample point to the actor it found.
void WriteFinds(const MapView& v, std::ostream& out) {
    out << "<g stroke-width=\"0.8\" opacity=\"0.55\">";
    for (const MapSample& s : v.m.samples) {
        // A handle of 0 means that the point found no one. Points that found the player get no
        // line either; their own colour in WriteSamples tells that.
        if (s.found == 0 || s.found == v.m.playerHandle)
            continue;
        // An actor that is not on the map has no position here to draw a line to, so its find
        // shows only in the sample point's colour and title.
        auto it = v.byHandle.find(s.found);
        if (it == v.byHandle.end())
            continue;
        out << "<line x1=\"" << Fixed(v.X(s.x)) << "\" y1=\"" << Fixed(v.Y(s.y)) << "\" x2=\""
            << Fixed(v.X(it->second->x)) << "\" y2=\"" << Fixed(v.Y(it->second->y))
            << "\" stroke=\"" << v.ColourOf(s.found) << "\"/>";
    }
    out << "</g>\n";
}

// The radius of a sample point that found an actor, the largest.
constexpr double SampleReach = 2.8;

// The word returned is used as the marker's CSS class, in its title and in the comparisons of
// MarkerOf, WriteActor and WriteLabels, so a changed spelling must be changed in all of these.
// `examined` matters only for a listed actor that was not boosted: unexamined, it counts as
// overwritten.
std::string KindOf(const MapActor& actor) {
    return actor.player    ? "player"
           : actor.boosted ? "boosted"
           : actor.listed  ? (actor.examined ? "listed" : "overwritten")
                           : "other";
}

// Whether the actor's name is written beside it: the player's always; on a crowded map
// only the boosted and, up to 150 actors, the listed.
bool Labelled(const MapView& v, const MapActor& actor) {
    // The map's size sets three grades. Up to 60 actors, those with a name are labelled, whatever
    // became of them; from 61 to 150 only the player, the boosted and the listed are; above 150 a
    // listing alone no longer earns a label, and the player and the boosted remain.
    return actor.player || (!v.crowded && !actor.name.empty()) || (actor.boosted && v.crowded) ||
           (actor.listed && v.m.actors.size() <= 150);
}

// A marker's circle (the player's triangle reaches as far) and its outline.
struct Marker {
    // The radius of the shape and the width of its outline, in pixels.
    double r, stroke;
};

Marker MarkerOf(const MapView& v, const MapActor& actor) {
    const std::string kind = KindOf(actor);
    // WriteActor draws from these numbers and Reach measures from them, so the labels keep clear
    // of what is really drawn. Only the unlisted shrink on a crowded map; listed and boosted
    // markers keep their size.
    return actor.player            ? Marker{9, 1.5}
           : kind == "overwritten" ? Marker{5, 2}
           : kind == "other"       ? (v.crowded ? Marker{2.2, 0.4} : Marker{4.5, 1.5})
                                   : Marker{6.5, 1.5};
}

// How far from its centre a marker reaches, outline and all.
double Reach(const MapView& v, const MapActor& actor) {
    // An SVG outline is centred on the edge of its shape, so half of it lies outside: a listed
    // marker reaches 6.5 + 0.75 = 7.25 pixels and an overwritten one 5 + 1 = 6.
    const Marker m = MarkerOf(v, actor);
    return m.r + m.stroke / 2;
}

void WriteActor(const MapView& v, const MapActor& actor, std::ostream& out) {
    // An overwritten actor has the listed colour here too; it comes out hollow because the circle
    // below swaps fill and outline, white inside and the colour around it.
    const char* colour = v.ColourOf(actor.handle);
    const std::string kind = KindOf(actor);
    const Marker marker = MarkerOf(v, actor);
    const double x = v.X(actor.x), y = v.Y(actor.y);
    // The title is a child of the group, so a browser shows it as a tooltip over the marker. It
    // gives the game's coordinates, not the pixels.
    out << "<g class=\"actor " << kind << "\"><title>" << ShownText(actor.name) << " (" << kind
        << ") at " << Fixed(actor.x, 0) << ", " << Fixed(actor.y, 0);
    // Only an actor the pass judged has a verdict to explain. The detail may be empty, and then no
    // stray space follows the words.
    if (actor.judged) {
        const std::string detail = VerdictDetail(actor.verdict, actor.why, actor.handle);
        out << ": " << WordsOf(actor.verdict).words
            << (detail.empty() ? "" : " " + EscapeHtml(detail));
    }
    out << "</title>";
    if (actor.player)
        out << "<path d=\"M" << Fixed(x) << ' ' << Fixed(y - 9) << " L" << Fixed(x + 8) << ' '
            << Fixed(y + 6) << " L" << Fixed(x - 8) << ' ' << Fixed(y + 6) << " Z\" fill=\""
            << colour << "\" stroke=\"#fff\" stroke-width=\"" << marker.stroke << "\"/>";
    else
        out << "<circle cx=\"" << Fixed(x) << "\" cy=\"" << Fixed(y) << "\" r=\"" << marker.r
            << "\" fill=\"" << (kind == "overwritten" ? "#fff" : colour) << "\" stroke=\""
            << (kind == "overwritten" ? colour : "#fff") << "\" stroke-width=\"" << marker.stroke
            << "\"/>";
    out << "</g>\n";
}

// Writes the names beside the markers, placed so that none hides a marker or another
// name: the player's first, then the boosted, the listed and the others. The sample
// points are covered only where no other place is free.
void WriteLabels(const MapView& v, const std::vector<const MapActor*>& drawn, std::ostream& out) {
    std::vector<const MapActor*> labelled;
    // PlaceLabels gives a contested place to the earlier wish, so the layers run from 3 down to 0,
    // the reverse of the drawing order in WriteSweepMap. Within a layer the order of `drawn` is
    // kept.
    for (int layer = 3; layer >= 0; --layer)
        for (const MapActor* actor : drawn) {
            const int l = actor->player ? 3 : actor->boosted ? 2 : actor->listed ? 1 : 0;
            if (l == layer && Labelled(v, *actor))
                labelled.push_back(actor);
        }
    // Marks are made for all drawn markers, not just for those with a name, so a label does not
    // cover a nameless neighbour.
    std::vector<MapMark> marks;
    for (const MapActor* actor : drawn)
        marks.push_back({v.X(actor->x), v.Y(actor->y), Reach(v, *actor), false});
    // Marked soft, so a label may cover a sample point as a last resort. The largest radius stands
    // for all three looks: the ring of an empty find reaches 2.2 + 0.5 = 2.7, still under 2.8.
    for (const MapSample& s : v.m.samples)
        marks.push_back({v.X(s.x), v.Y(s.y), SampleReach, true});
    std::vector<LabelWish> wishes;
    // The text is cut but not yet escaped, because its width is measured from its characters: an
    // ampersand counts 7.5 pixels, while its five-character entity would count 37.5. Escaping
    // waits until the text is written. From here on `labelled`, `wishes` and `places` share one
    // index.
    for (const MapActor* actor : labelled)
        wishes.push_back({v.X(actor->x), v.Y(actor->y), Reach(v, *actor), CutText(actor->name)});
    const std::vector<LabelPlace> places = PlaceLabels(wishes, marks, v.size);
    // The white outline is painted first and the letters over it. At 3 pixels wide it reaches 1.5
    // past them, which the margin in MapLabels.cpp allows for; a wider stroke needs a wider margin
    // there. The font size is likewise the one that label widths are reckoned for.
    out << "<g class=\"labels\" font-size=\"12\" paint-order=\"stroke\" stroke=\"#fff\" "
           "stroke-width=\"3\">";
    for (size_t i = 0; i < labelled.size(); ++i) {
        const LabelPlace& p = places[i];
        // A label that found no room is left out rather than drawn over something; the marker's
        // title still carries the name.
        if (!p.placed)
            continue;
        // The line runs from the marker's centre to the label's anchor. The anchor's y is the
        // text's baseline, set 4 pixels low when the place was chosen; taking 4 away brings the
        // line's end back to about the middle of the letters.
        if (p.leader)
            out << "<line x1=\"" << Fixed(wishes[i].x) << "\" y1=\"" << Fixed(wishes[i].y)
                << "\" x2=\"" << Fixed(p.x) << "\" y2=\"" << Fixed(p.y - 4)
                << "\" stroke=\"#868e96\" stroke-width=\"0.8\"/>";
        out << "<text class=\"label\" x=\"" << Fixed(p.x) << "\" y=\"" << Fixed(p.y)
            << "\" text-anchor=\"" << p.anchor << "\" fill=\""
            << (KindOf(*labelled[i]) == "other" ? "#868e96" : "#212529") << "\">"
            << EscapeHtml(wishes[i].text) << "</text>";
    }
    out << "</g>\n";
}

// Draws the 180 sample points, coloured by what they found.
void WriteSamples(const MapView& v, std::ostream& out) {
    out << "<g class=\"samples\">";
    // The sample's number, from which the title derives its angle, so the samples must be stored
    // in the order they were taken: number 45 is given as 90 degrees. The angle is nominal; with
    // 3.14 for pi, number 179 stands at about 357.8 degrees and not at 358.
    int k = 0;
    for (const MapSample& s : v.m.samples) {
        const bool self = s.found == v.m.playerHandle;
        // Looked up even when nothing was found. The title below therefore tests for 0 first, then
        // for an actor the map does not hold, and only then reads the name.
        auto found = v.byHandle.find(s.found);
        out << "<circle class=\"sample\" cx=\"" << Fixed(v.X(s.x)) << "\" cy=\"" << Fixed(v.Y(s.y))
            << "\" r=\"";
        // The radius attribute is already open at this point. Each branch finishes it, adds the
        // colours and leaves the tag itself open, to be closed by the title's line.
        if (self)
            out << "2\" fill=\"" << SampleOnPlayerColour << "\"";
        else if (s.found == 0)
            out << "2.2\" fill=\"#fff\" stroke=\"" << SampleOnPlayerColour
                << "\" stroke-width=\"1\"";
        else
            out << SampleReach << "\" fill=\"" << v.ColourOf(s.found) << "\"";
        out << "><title>sample " << k << " at " << 2 * k << "&#176;: "
            << ShownText(s.found == 0                ? "no one"
                         : found != v.byHandle.end() ? found->second->name
                                                     : "an actor off the map")
            << "</title></circle>";
        ++k;
    }
    out << "</g>\n";
}

// Lists up to twelve names, already made safe for HTML: "a, b and 3 more".
std::string NameList(const std::vector<std::string>& names) {
    if (names.empty())
        return "none";
    std::string s;
    // The list is shortened by whole names, since cutting the joined string could split an entity.
    // Fifteen names give the first twelve and then "and 3 more".
    for (size_t i = 0; i < names.size() && i < 12; ++i)
        s += (i ? ", " : "") + names[i];
    if (names.size() > 12)
        s += " and " + std::to_string(names.size() - 12) + " more";
    return s;
}

// "180: 138 found the player, 40 found no one, 2 found 1 other actor", naming only
// what some sample found.
std::string SampleCounts(const SweepMap& m) {
    std::string parts;
    // A count of zero adds nothing. The comma depends on what has been written so far, so
    // whichever part comes first gets none.
    const auto part = [&parts](uint64_t n, const std::string& what) {
        if (n > 0)
            parts += (parts.empty() ? "" : ", ") + Thousands(n) + " found " + what;
    };
    part(m.samplesOnPlayer, "the player");
    part(m.samplesOnNoOne, "no one");
    // Points and actors are counted apart, since several points can find the same actor: two
    // points on one actor read "2 found 1 other actor".
    part(m.samplesOnOthers,
         Thousands(m.othersFound) + (m.othersFound == 1 ? " other actor" : " other actors"));
    return Thousands(m.samples.size()) + (parts.empty() ? "" : ": " + parts);
}

// The colours come from the same constants as the markers, so a change there reaches both. The
// small sizes written here are separate numbers and have to follow the drawing by hand.
void WriteLegend(std::ostream& out) {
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
        << "<li><span class=\"sw\" style=\"background:" << SampleOnPlayerColour
        << ";width:6px;height:6px\"></span>a sample point that found the player</li>"
        << "<li><span class=\"sw\" style=\"background:#fff;border:1px solid "
        << SampleOnPlayerColour
        << ";width:5px;height:5px\"></span>a sample point that found no one within 1800 "
           "units</li>"
        << "<li><span class=\"sw\" style=\"background:" << ListedColour
        << ";width:7px;height:7px\"></span>a sample point that found another actor, in that "
           "actor's colour</li>"
        << "</ul>";
}

} // namespace

void WriteSweepMap(const Account& a, std::ostream& out) {
    // Checked before the view is built, so nothing below has to deal with a missing sweep. The
    // paragraph takes the place of the SVG.
    if (!a.map.present) {
        out << "<p class=\"sub\">The plugin never swept in this run: no map to draw.</p>";
        return;
    }
    const MapView v(a.map);
    out << "<svg id=\"sweep-map\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << v.size
        << "\" height=\"" << v.size << "\" viewBox=\"0 0 " << v.size << ' ' << v.size
        << "\" role=\"img\" aria-label=\"Top-down map of one sweep\">\n";
    // SVG paints in document order, so the sequence of these calls is the stacking: ground, paths
    // and find lines lie under the markers, the sample points above them, and the names on top.
    WriteGround(v, out);
    WritePaths(v, a.paths, out);
    WriteFinds(v, out);
    // Others go first, then the listed, the boosted and the player on top; of a crowd
    // too large to draw, only the first others are drawn.
    size_t others = 0;
    // Collects the markers really drawn, for WriteLabels, so that no name is written for an actor
    // without a marker and none gives way to one that is not there.
    std::vector<const MapActor*> drawn;
    for (int layer = 0; layer < 4; ++layer)
        for (const MapActor& actor : a.map.actors) {
            const int l = actor.player ? 3 : actor.boosted ? 2 : actor.listed ? 1 : 0;
            // The order of the tests matters. The counter rises only for an unlisted actor in its
            // own layer, because the earlier conditions stop the evaluation for the rest. Of 2500
            // unlisted actors the first 2000 are drawn, while listed, boosted and player markers
            // are never held back.
            if (l == layer && (l > 0 || ++others <= PageMost)) {
                WriteActor(v, actor, out);
                drawn.push_back(&actor);
            }
        }
    WriteSamples(v, out);
    WriteLabels(v, drawn, out);
    out << "</svg>\n";
}

void WriteSweepMapSide(const Account& a, std::ostream& out) {
    // The legend comes before the check, so it is shown even when the run had no sweep; the facts
    // below need one.
    WriteLegend(out);
    const SweepMap& m = a.map;
    if (!m.present)
        return;
    // Each verdict of the pass, with the actors it fell on and what it rests on.
    std::map<int, std::vector<std::string>> byVerdict;
    // `others` uses the same test as layer 0 of WriteSweepMap, so the note on how many are drawn
    // matches the picture. `beside` counts everyone but the player.
    size_t others = 0, beside = 0;
    for (const MapActor& actor : m.actors) {
        // A true condition adds 1 and a false one 0.
        others += !actor.player && !actor.boosted && !actor.listed;
        beside += !actor.player;
        if (!actor.judged)
            continue;
        const std::string detail = VerdictDetail(actor.verdict, actor.why, actor.handle);
        // Name and detail are made safe here, before they are joined, because NameList passes its
        // entries on unchanged.
        byVerdict[static_cast<int>(actor.verdict)].push_back(
            ShownText(actor.name) + (detail.empty() ? "" : " " + EscapeHtml(detail)));
    }
    out << "<table class=\"facts\">"
        << "<tr><td>pass</td><td>" << Thousands(m.pass) << " at " << Seconds(m.timeMs)
        << "</td></tr>"
        << "<tr><td>player at</td><td>" << Fixed(m.playerX, 0) << ", " << Fixed(m.playerY, 0)
        << "</td></tr>"
        << "<tr><td>sample points</td><td>" << SampleCounts(m) << "</td></tr>";
    // Without a single judged actor the table still gets a row, so the reader sees that nothing
    // was listed and not a gap.
    if (byVerdict.empty())
        out << "<tr><td>listed</td><td>none</td></tr>";
    // The map is ordered by its key, so the rows follow the numbering of the verdicts, which is
    // also the index into VerdictTable. Verdicts that fell on no one have no entry and no row.
    for (const auto& [verdict, names] : byVerdict)
        out << "<tr class=\"verdict " << VerdictTable[verdict].key << "\"><td>"
            << VerdictTable[verdict].words << "</td><td>" << NameList(names) << "</td></tr>";
    // Actors beyond the map's edge are a separate count, not part of the first number. The remark
    // on the unlisted appears only above PageMost: with 2500 of them it says that the first 2000
    // are drawn.
    out << "<tr><td>actors on the map</td><td>" << Thousands(beside) << " beside the player ("
        << Thousands(m.actorsBeyond) << " more beyond it)"
        << (others > PageMost ? "; of the " + Thousands(others) + " not listed, the first " +
                                    Thousands(PageMost) + " are drawn"
                              : "")
        << "</td></tr>"
        << "</table>"
        << "<p class=\"sub\" style=\"margin-top:12px\">Each sample point lies 1800 units from the "
           "player at 2&#176; steps; the plugin asks for the actor closest to it within 1800 "
           "units, so the sweep reaches 3600 units. The points stand a little less than 2&#176; "
           "apart (3.14 stands for &#960;), which leaves a wider gap just below the +x axis.</p>";
}

} // namespace sim
