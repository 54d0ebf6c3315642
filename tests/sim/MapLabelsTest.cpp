// Where the map's labels go, in-process: each stands clear of every marker and of the
// labels placed before it, however dense a crowd stands round its marker; where no
// place is free at all, none is drawn rather than one over a marker.
#include "sim/report/MapLabels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Box {
    double x0, y0, x1, y1;
    bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The box of the label's letters, as the placement's own measures give it.
Box TextBox(const sim::LabelPlace& p, const std::string& text) {
    const double w = sim::LabelWidth(text);
    const double x0 = std::string(p.anchor) == "start" ? p.x
                      : std::string(p.anchor) == "end" ? p.x - w
                                                       : p.x - w / 2;
    return {x0, p.y - sim::LabelAscent, x0 + w, p.y + sim::LabelDescent};
}

// A crowd of dots `step` pixels apart in a disc round the map's centre.
std::vector<sim::MapMark> Crowd(double radius, double step) {
    std::vector<sim::MapMark> marks;
    for (double x = 320 - radius; x <= 320 + radius; x += step)
        for (double y = 320 - radius; y <= 320 + radius; y += step)
            if (std::hypot(x - 320, y - 320) <= radius)
                marks.push_back({x, y, 2.4, false});
    return marks;
}

TEST(MapLabels, EachLabelStandsClearOfEveryMarkerAndLabelOnACrowdedMap) {
    std::vector<sim::MapMark> marks = Crowd(250, 9);
    const std::vector<sim::LabelWish> wishes = {{320, 320, 9.75, "Player"},
                                                {329, 320, 7.25, "Guard Captain"},
                                                {311, 329, 7.25, "Market Guard"}};
    for (const sim::LabelWish& w : wishes)
        marks.push_back({w.x, w.y, w.radius, false});
    const std::vector<sim::LabelPlace> places = sim::PlaceLabels(wishes, marks, 640);
    ASSERT_EQ(places.size(), wishes.size());
    std::vector<Box> labels;
    for (size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(wishes[i].text);
        ASSERT_TRUE(places[i].placed) << "the map's margins have room";
        EXPECT_TRUE(places[i].leader) << "far from its marker, joined to it by a line";
        const Box b = TextBox(places[i], wishes[i].text);
        EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= 640 && b.y1 <= 640);
        for (const sim::MapMark& m : marks)
            EXPECT_FALSE(b.Meets({m.x - m.radius, m.y - m.radius, m.x + m.radius, m.y + m.radius}))
                << "over the marker at " << m.x << ", " << m.y;
        for (const Box& other : labels)
            EXPECT_FALSE(b.Meets(other));
        labels.push_back(b);
    }
    // Sample points give way only where nothing else is free: in a lane between dots,
    // a ring of them round a lone marker, its label stands beside it over the ring.
    std::vector<sim::MapMark> lane;
    for (int k = 0; k < 360; k += 2)
        lane.push_back({320 + 12 * std::cos(k * 3.14159 / 180),
                        320 + 12 * std::sin(k * 3.14159 / 180), 2.8, true});
    for (double x = 5; x <= 640; x += 9)
        for (double y = 5; y <= 640; y += 9)
            if (std::fabs(x - 320) > 60 || std::fabs(y - 320) > 14)
                lane.push_back({x, y, 2.4, false});
    const sim::LabelPlace lone = sim::PlaceLabels({{320, 320, 5, "Wolf"}}, lane, 640).at(0);
    EXPECT_TRUE(lone.placed);
    EXPECT_FALSE(lone.leader) << "beside its marker";
    EXPECT_STREQ(lone.anchor, "start") << "right of it, the first place tried";
    // Right and left of the marker taken: the label goes above it, centred, where only
    // the letters' own width counts; a marker further left, under no letter, is no bar.
    const double w = sim::LabelWidth("Wolf");
    const sim::LabelPlace above = sim::PlaceLabels({{320, 320, 5, "Wolf"}},
                                                   {{320, 320, 5, false},
                                                    {340, 324, 3, false},
                                                    {300, 324, 3, false},
                                                    {320 - 1.5 * w, 304, 3, false}},
                                                   640)
                                      .at(0);
    EXPECT_TRUE(above.placed);
    EXPECT_STREQ(above.anchor, "middle");
    EXPECT_LT(above.y, 320) << "above the marker, the first free place";
    // Markers everywhere: no label at all.
    EXPECT_FALSE(sim::PlaceLabels({{320, 320, 5, "Wolf"}}, Crowd(460, 6), 640).at(0).placed);
}

} // namespace
