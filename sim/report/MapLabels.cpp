#include "sim/report/MapLabels.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// The room kept around a label's text: the white halo drawn behind its letters reaches
// 1.5 pixels past them.
constexpr double Halo = 2;

struct Box {
    double x0, y0, x1, y1;
    // Strict comparisons, so boxes that merely share an edge do not meet.
    bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box BoxOf(const LabelPlace& p, double width) {
    const double x0 = p.anchor[0] == 's' ? p.x : p.anchor[0] == 'e' ? p.x - width : p.x - width / 2;
    return {x0 - Halo, p.y - LabelAscent - Halo, x0 + width + Halo, p.y + LabelDescent + Halo};
}

Box BoxOf(const MapMark& m) {
    return {m.x - m.radius, m.y - m.radius, m.x + m.radius, m.y + m.radius};
}

// The boxes taken so far, filed by the cells of a coarse grid they cover, so that a
// crowded map of thousands of markers is searched quickly.
class Taken {
  public:
    explicit Taken(double size) : cells_(Cells(size) * Cells(size)), side_(Cells(size)) {}

    void Add(const Box& b) {
        boxes_.push_back(b);
        ForCells(b, [&](size_t cell) { cells_[cell].push_back(boxes_.size() - 1); });
    }
    bool Free(const Box& b) const {
        bool free = true;
        ForCells(b, [&](size_t cell) {
            for (size_t i = 0; i < cells_[cell].size() && free; ++i)
                free = !b.Meets(boxes_[cells_[cell][i]]);
        });
        return free;
    }

  private:
    static constexpr double Cell = 24;
    static size_t Cells(double size) { return static_cast<size_t>(size / Cell) + 1; }
    size_t Clamp(double v) const {
        return static_cast<size_t>(std::clamp(v / Cell, 0.0, double(side_ - 1)));
    }
    // Calls `visit` with the index of each cell the box covers.
    template <typename Visit> void ForCells(const Box& b, Visit visit) const {
        for (size_t y = Clamp(b.y0); y <= Clamp(b.y1); ++y)
            for (size_t x = Clamp(b.x0); x <= Clamp(b.x1); ++x)
                visit(y * side_ + x);
    }

    std::vector<Box> boxes_;
    std::vector<std::vector<size_t>> cells_;
    size_t side_;
};

// The places beside a marker at (x, y) that reaches r, nearest first: right of it, left,
// above and below it, then in rows further up and down, joined to it by a line.
std::vector<LabelPlace> Near(double x, double y, double r) {
    const double side = r + Halo + 1, base = y + 4;
    std::vector<LabelPlace> c = {{true, x + side, base, "start", false},
                                 {true, x - side, base, "end", false},
                                 {true, x, y - r - LabelDescent - Halo - 1, "middle", false},
                                 {true, x, y + r + LabelAscent + Halo + 1, "middle", false}};
    const double row = LabelAscent + LabelDescent + 2 * Halo;
    for (int k = 1; k <= 8; ++k)
        for (double dy : {k * row, -k * row}) {
            c.push_back({true, x + side, base + dy, "start", true});
            c.push_back({true, x - side, base + dy, "end", true});
        }
    return c;
}

// Where a crowd leaves no room nearby: rings further and further out over the whole
// map, each place joined to the marker by a line.
std::vector<LabelPlace> Far(double x, double y, double size) {
    std::vector<LabelPlace> c;
    constexpr double Pi = 3.14159265358979;
    for (double d = 40; d < 1.5 * size; d += 12) {
        const int steps = std::max(8, static_cast<int>(2 * Pi * d / 14));
        for (int k = 0; k < steps; ++k) {
            const double a = 2 * Pi * k / steps, dx = d * std::cos(a), dy = d * std::sin(a);
            c.push_back({true, x + dx, y + dy + 4, dx >= 0 ? "start" : "end", true});
        }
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

std::vector<LabelPlace> PlaceLabels(const std::vector<LabelWish>& wishes,
                                    const std::vector<MapMark>& marks, double size) {
    std::vector<LabelPlace> places(wishes.size());
    Taken hard(size), soft(size);
    for (const MapMark& m : marks)
        (m.soft ? soft : hard).Add(BoxOf(m));
    for (size_t i = 0; i < wishes.size(); ++i) {
        const LabelWish& w = wishes[i];
        const double width = LabelWidth(w.text);
        // Beside the marker before far from it; in each, a place clear of the sample
        // points too before one that covers only them.
        const auto place = [&](const std::vector<LabelPlace>& tried) {
            for (bool spareSoft : {true, false})
                for (const LabelPlace& p : tried) {
                    const Box b = BoxOf(p, width);
                    if (b.x0 >= 0 && b.y0 >= 0 && b.x1 <= size && b.y1 <= size && hard.Free(b) &&
                        (!spareSoft || soft.Free(b))) {
                        places[i] = p;
                        hard.Add(b);
                        return true;
                    }
                }
            return false;
        };
        if (!place(Near(w.x, w.y, w.radius)))
            place(Far(w.x, w.y, size));
    }
    return places;
}

} // namespace sim
