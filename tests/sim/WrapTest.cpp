// Lines broken to fit a terminal, in-process: between words, never after a number nor
// inside a path, a path longer than the line alone on its line and whole, and any other
// word that long cut where that is asked.
#include "sim/input/Wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::Wrapped;

TEST(Wrap, BreaksBetweenWordsAndKeepsANumberToItsWord) {
    EXPECT_EQ(Wrapped("short enough", 2, 20), "short enough\n");
    // 20 columns: "one two three four" fits, "five" does not.
    EXPECT_EQ(Wrapped("one two three four five six", 2, 20), "one two three four\n  five six\n");
    // The break before "5 s" would split the number from its unit: it goes before "5".
    EXPECT_EQ(Wrapped("abcdefgh ran for 5 s in all", 2, 18), "abcdefgh ran for\n  5 s in all\n");
    EXPECT_EQ(Wrapped("   its own indent is kept here", 4, 16),
              "   its own\n    indent is\n    kept here\n");
}

TEST(Wrap, APathStaysWholeAndALongOneStandsAlone) {
    const std::string path = "/tmp/my scen/x y.toml";
    // Unguarded, the line would break inside the path, at "my scen".
    EXPECT_EQ(Wrapped("cannot open /tmp/my scen/x y.toml: not found", 2, 24),
              "cannot open /tmp/my\n  scen/x y.toml: not\n  found\n");
    EXPECT_EQ(Wrapped("cannot open /tmp/my scen/x y.toml: not found", 2, 24, {path}),
              "cannot open\n  /tmp/my scen/x y.toml:\n  not found\n");
    const std::string longer = "/tmp/" + std::string(30, 'd') + "/a file.toml";
    EXPECT_EQ(Wrapped("zarvok-sim: cannot open " + longer + ": not found", 2, 24, {longer}, true),
              "zarvok-sim: cannot open\n  " + longer + ":\n  not found\n");
    // Every place the path stands is kept whole.
    EXPECT_EQ(Wrapped("in " + path + " and in " + path, 2, 24, {path}),
              "in /tmp/my scen/x y.toml\n  and in\n  /tmp/my scen/x y.toml\n");
}

TEST(Wrap, AnotherWordLongerThanALineIsCutOnlyWhereAsked) {
    const std::string word(50, 'x');
    EXPECT_EQ(Wrapped("value " + word + " end", 2, 20), "value\n  " + word + "\n  end\n");
    EXPECT_EQ(Wrapped("value " + word + " end", 2, 20, {}, true),
              "value\n  " + word.substr(0, 18) + "\n  " + word.substr(18, 18) + "\n  " +
                  word.substr(36) + " end\n");
    // A cut never splits a character: 30 letters of three bytes each, 20 columns a line.
    std::string wide;
    for (int i = 0; i < 30; ++i)
        wide += "\xE3\x82\xB2";
    const std::string lines = Wrapped(wide, 2, 20, {}, true);
    EXPECT_EQ(lines, wide.substr(0, 60) + "\n  " + wide.substr(60) + "\n");
}

} // namespace
