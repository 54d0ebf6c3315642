/*
 * Finds a spot for each label by greedy search: it estimates the text's width, walks a fixed list
 * of candidates around the marker, and keeps the first whose box stays inside the square and meets
 * no box already taken. Results share the wishes' indexes, and a wish without a free spot keeps
 * its default, unplaced entry.
 */
#include "sim/report/MapLabels.h"

namespace sim {

namespace {

struct Box {
    double x0, y0, x1, y1;
    // Strict comparisons, so boxes that merely share an edge do not meet.
    bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box BoxOf(const LabelPlace& p, double width) {
    const double x0 = p.anchor[0] == 's' ? p.x : p.anchor[0] == 'e' ? p.x - width : p.x - width / 2;
    return {x0 - 1, p.y - LabelAscent - 1, x0 + width + 1, p.y + LabelDescent + 1};
}

// The places tried for a marker at (x, y), nearest first.
std::vector<LabelPlace> Candidates(double x, double y) {
    std::vector<LabelPlace> c = {{true, x + 9, y + 4, "start", false},
                                 {true, x - 9, y + 4, "end", false},
                                 {true, x, y - 10, "middle", false},
                                 {true, x, y + 19, "middle", false}};
    // A box with its margins is 12 + 4 + 2 = 18 pixels high, so labels one row apart touch without
    // meeting.
    const double row = LabelAscent + LabelDescent + 2;
    for (int k = 1; k <= 8; ++k)
        for (double dy : {k * row, -k * row}) {
            c.push_back({true, x + 9, y + 4 + dy, "start", true});
            c.push_back({true, x - 9, y + 4 + dy, "end", true});
        }
    return c;
}

} // namespace

double LabelWidth(const std::string& text) {
    double width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A plain char may be signed; without the cast, bytes from 0x80 up could be negative and
        // pass for ASCII.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
            width += c >= 'A' && c <= 'Z' ? 9 : 7.5;
        else if ((c & 0xC0) != 0x80)
            width += 13; // a letter of another script, as wide as a CJK one
    }
    return width;
}

std::vector<LabelPlace> PlaceLabels(const std::vector<LabelWish>& wishes, double size) {
    std::vector<LabelPlace> places(wishes.size());
    std::vector<Box> taken;
    for (size_t i = 0; i < wishes.size(); ++i) {
        const double width = LabelWidth(wishes[i].text);
        for (const LabelPlace& p : Candidates(wishes[i].x, wishes[i].y)) {
            const Box b = BoxOf(p, width);
            if (b.x0 < 0 || b.y0 < 0 || b.x1 > size || b.y1 > size)
                continue;
            bool free = true;
            for (const Box& t : taken)
                free = free && !b.Meets(t);
            if (free) {
                places[i] = p;
                taken.push_back(b);
                break;
            }
        }
    }
    return places;
}

} // namespace sim
