// Where the map's name labels go, so that no label hides a marker or another label.
#pragma once

#include <string>
#include <vector>

namespace sim {

// A label wanted beside a marker at (x, y), in the map's pixels, that reaches `radius`
// pixels from its centre.
struct LabelWish {
    double x = 0, y = 0, radius = 0;
    std::string text; // as shown
};

// A mark on the map that labels keep clear of: its centre and how far it reaches.
// A soft one (a sample point) is covered only when no other place is free.
struct MapMark {
    double x = 0, y = 0, radius = 0;
    bool soft = false;
};

// Where a label goes: its text's anchor point and alignment; `placed` false when no
// free place was found (the marker's title still names it). `leader`: the label stands
// off its marker, and a line joins them.
struct LabelPlace {
    bool placed = false;
    double x = 0, y = 0;
    const char* anchor = "start"; // the SVG text-anchor
    bool leader = false;
};

// The width and height of a label's box, in pixels, for a 12-pixel font: wider than
// the glyphs of the common fonts, so that boxes that do not meet here do not meet on
// the page.
double LabelWidth(const std::string& text);
constexpr double LabelAscent = 12, LabelDescent = 4;

// Places the labels in the order given (the first wins a contested place) within a
// square of `size` pixels, clear of the marks and of one another: right of the marker,
// left, above, below, then in rows further from it.
std::vector<LabelPlace> PlaceLabels(const std::vector<LabelWish>& wishes,
                                    const std::vector<MapMark>& marks, double size);

} // namespace sim
