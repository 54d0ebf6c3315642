// Scenario files and the world a scenario makes, in-process; the limits and the
// refusals of hostile files.
#include "sim/scenario/Scenario.h"
#include "sim/input/Echo.h"
#include "sim/run/BuildWorld.h"
#include "sim/run/Crowd.h"
#include "sim/scenario/NestingScan.h"
#include "sim/world/World.h"
#include "tests/sim/Refusal.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The list of names is written out, so a scenario newly added to the folder is not tried until its
// name is added here. The nesting test below and the fuzz test's shards keep lists of the same
// five names.
TEST(Scenarios, EveryBundledScenarioParsesAndDescribesItself) {
    for (const char* name : {"default", "long-fight", "climbing", "no-settings", "crowd"}) {
        SCOPED_TRACE(name);
        const sim::Scenario s =
            sim::LoadScenario(WinPath(std::string(ZARVOK_SCENARIOS) + "/" + name + ".toml"));
        // The file's own name key has to match the file's name without .toml, so renaming a
        // scenario means changing both.
        EXPECT_EQ(s.name, name);
        EXPECT_FALSE(s.description.empty());
        EXPECT_FALSE(s.combat.empty());
    }
}

// Plays one small scenario on the world's own clock. Scenario times are in seconds and the world's
// in milliseconds, so the checks at 1000, 1500 and 2500 stand for 1, 1.5 and 2.5 s. The clock only
// moves forward, so the checks must stay in order of time.
TEST(Scenarios, TheWorldFollowsPathsHealthAndCombat) {
    const sim::Scenario s = sim::ParseScenario(R"(
frame_ms = 10
duration = 5
[player]
path = [[0, 0, 0, 0], [2, 200, 0, 0]]
[[combat]]
start = 1
end = 3
[[actor]]
name = "Wolf"
form_id = 0x99
position = [100, 100]
health = [[0, 1.0], [1.5, 0.25]]
skills = { onehanded = 40 }
[[crowd]]
name = "Deer"
count = 50
form_id = 0x5000
center = [1000, 1000, 0]
radius = 300
)",
                                               "unit.toml");
    sim::World world;
    sim::WorldOptions options;
    sim::BuildWorld(s, world, options);
    // The player, the wolf and 50 deer make 52.
    ASSERT_EQ(world.Actors().size(), 52u);
    EXPECT_TRUE(world.SpatialIndexEnabled());
    // The handle is kept rather than a pointer, and the wolf is looked up again for each check, so
    // nothing here relies on an actor staying at one address while the world runs.
    const uint32_t wolf = world.FindByFormId(0x99)->handle;
    EXPECT_EQ(world.FindByHandle(wolf)->values["onehanded"], 40.0f);
    // The crowd's members share one copy of its name, each with its number after it.
    const sim::ActorName& herd = world.Actors()[2].name;
    // Counts the deer in the order of the actor list, so the first one met must be "Deer 1" and
    // the last "Deer 50". A change in the order or in the numbering fails in the loop, a wrong
    // number of deer in the check after it.
    uint32_t deer = 0;
    for (const sim::SimActor& actor : world.Actors())
        if (actor.name.Whole().rfind("Deer", 0) == 0) {
            EXPECT_EQ(actor.name.base, herd.base);
            EXPECT_EQ(actor.name.Whole(), "Deer " + std::to_string(++deer));
            // The distance is taken in the plane alone, leaving z out, and half a unit over the
            // radius of 300 is allowed.
            const double dx = actor.position.x - 1000.0, dy = actor.position.y - 1000.0;
            EXPECT_LE(std::sqrt(dx * dx + dy * dy), 300.5);
        }
    // Needed besides the checks in the loop, which would pass without a word if no actor's name
    // began with "Deer".
    EXPECT_EQ(deer, 50u);
    // The fight runs from 1 s to 3 s with the start included and the end left out: 999 ms is
    // before it, 1000 ms in it and 3000 ms already past it.
    EXPECT_FALSE(world.combatAt(999));
    EXPECT_TRUE(world.combatAt(1000));
    EXPECT_FALSE(world.combatAt(3000));
    // A wait of 0 must still move the clock on, or this loop would never end.
    while (world.nowMs < 1000)
        world.WaitMs(0);
    // The path covers 200 units in 2 s, so x is 100 after 1 s. One pass of 10 ms moves the player
    // 1 unit, and the tolerance is that one pass.
    EXPECT_NEAR(world.Player().position.x, 100.0f, 1.0f);
    // Health steps from point to point, while the position glides. Blended between 1.0 at 0 s and
    // 0.25 at 1.5 s it would be 0.5 by now, but it holds 1.0 until the second point's time comes.
    EXPECT_EQ(world.FindByHandle(wolf)->health, 1.0f);
    while (world.nowMs < 1500)
        world.WaitMs(0);
    EXPECT_EQ(world.FindByHandle(wolf)->health, 0.25f);
    while (world.nowMs < 2500)
        world.WaitMs(0);
    // Past the path's last point, at 2 s, the player stands still on it. Going on at the same
    // speed would give 250, so the comparison can be exact.
    EXPECT_EQ(world.Player().position.x, 200.0f);
    // The same crowd comes out the same every time.
    EXPECT_EQ(sim::CrowdPositions(s.crowds[0])[7].x, sim::CrowdPositions(s.crowds[0])[7].x);
}

TEST(Scenarios, ErrorsNameTheLineAndColumn) {
    try {
        // The wrong key is misspelt on purpose. It stands on the fifth line after two spaces,
        // hence 5 and 3 below: lines and columns both count from 1.
        sim::ParseScenario(
            "duration = 10\n[[actor]]\nname = \"A\"\nform_id = 5\n  postion = [1, 2]\n", "x.toml");
        FAIL() << "no error";
    } catch (const sim::ScenarioError& e) {
        EXPECT_EQ(e.line, 5);
        EXPECT_EQ(e.column, 3);
        EXPECT_NE(e.message.find("unknown key \"postion\""), std::string::npos) << e.what();
        // Searching backwards from position 0 can only match at the very start, so this tests a
        // prefix. The place and the file's name are in what(), while the message is looked at on
        // its own above.
        EXPECT_EQ(std::string(e.what()).rfind("x.toml:5:3: error: ", 0), 0u) << e.what();
    }
}

} // namespace

namespace {

// The nesting a text reaches before the TOML reader builds it: strings, comments and
// numbers never count, dotted keys and headers do, arrays and inline tables add one.
TEST(Scenarios, NestingIsCountedAsTheReaderWouldBuildIt) {
    // The place is that of the character that goes past the limit, not the start of the key or
    // value. The rows fit this count: a plain key adds nothing, a dotted key adds one for each
    // part, and a bracket or brace that opens a value adds one. In "x = { a.b = { c.d = 1 } }" the
    // outer brace makes 1, a.b 3, the inner brace 4, and the dot in c.d, at column 16, goes past.
    struct Case {
        const char* toml;
        int line, column; // 0: within the limit of 4
    } cases[] = {
        {"[a.b.c]\nx = 1\n", 0, 0},
        {"[a.b.c.d.e]\n", 1, 9},
        {"a.b.c.d.e = 1\n", 1, 8},
        {"[[a.b.c]]\nd.e = 1\n", 2, 2},
        {"x = [[[[[1]]]]]\n", 1, 9},
        {"x = [1.5, 2.5, 3.5, 4.5, 5.5, 6.5]\n", 0, 0},
        {"name = \"a.b.c.d.e.f [[[[[[ {{{{{\"\n", 0, 0},
        {"name = '''\n[a.b.c.d.e.f]\n'''\n# [a.b.c.d.e]\n", 0, 0},
        {"\"a.b.c.d.e.f\" = 1\n", 0, 0},
        {"x = { a.b = { c.d = 1 } }\n", 1, 16},
        {"x = [\n  { a = 1 },\n  { b.c.d = 2 },\n]\n", 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toml);
        const sim::TextPlace at = sim::PastNestingLimit(c.toml, 4);
        EXPECT_EQ(at.line, c.line);
        EXPECT_EQ(at.column, c.column);
    }
    for (const char* name : {"default", "long-fight", "climbing", "no-settings", "crowd"}) {
        const std::string path = WinPath(std::string(ZARVOK_SCENARIOS) + "/" + name + ".toml");
        // Checked against 5, not the 4 of the cases above. A bundled scenario that nests deeper
        // than that fails here.
        EXPECT_EQ(sim::PastNestingLimit(ReadFileBytes(path), 5).line, 0) << name;
    }
}

// Where each limit falls: the value at it plays, the value past it is refused.
TEST(Scenarios, LimitsFallWhereTheTableSays) {
    // This wolf has no position, so a row that uses it adds one, and may add more keys of the
    // actor before the next header.
    const std::string wolf = "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\n";
    // Rows come near a limit from both sides, and where two limits could meet, one is kept out of
    // the way. 100000 s at 100 ms is exactly 1,000,000 passes, so only the duration can refuse it;
    // 10000.1 s at 10 ms is 1,000,010 passes and well within the duration. A two-byte letter after
    // 498 others makes 500 bytes, after 499 it makes 501. A crowd of 999,999 and the wolf make
    // 1,000,000 actors, so the player is not counted.
    struct Case {
        std::string toml;
        const char* refusal; // "": accepted
    } cases[] = {
        {wolf + "position = [3.4028235e38, -3.4028235e38]\n", ""},
        {wolf + "position = [3.5e38, 0]\n", "\"position\" x 3.5e+38 is past the limit"},
        {wolf + "position = [0, 0]\nskills = { block = -1e30 }\n", ""},
        {wolf + "position = [0, 0]\nhealth = nan\n",
         "\"health\" nan is not a fraction from 0 to 1"},
        {"[settings]\nkey = 75\n[[press]]\nat = 1e39\n", "a press's \"at\" 1e+39 is past"},
        {"real_time_start = 1e39\n", "\"real_time_start\" 1e+39 is past"},
        {"[[crowd]]\nname = \"c\"\ncount = 5\nform_id = 0x100\ncenter = [3e38, 0]\nradius = "
         "1e38\n",
         "reaches past the limit of a 32-bit float"},
        {"frame_ms = 0.1\n", ""},
        {"frame_ms = 0.09\n", "past the limit, at least 0.1 ms"},
        {"frame_ms = 10001\n", "past the limit, at most 10,000 ms"},
        {"duration = 86400\npasses = 10\n", ""},
        {"duration = 86400.5\npasses = 10\n", "past the limit, at most 86,400 s"},
        {"duration = 100000\nframe_ms = 100\n", "past the limit, at most 86,400 s"},
        {"duration = 10000\nframe_ms = 10\n", ""},
        {"duration = 10000.1\nframe_ms = 10\n", "takes 1,000,010 passes, past the limit"},
        {"passes = 1000000\n", ""},
        // A name or a description of 500 bytes, counted in bytes, not in letters.
        {"name = \"" + std::string(500, 'n') + "\"\ndescription = \"" + std::string(500, 'd') +
             "\"\n",
         ""},
        {"name = \"" + std::string(501, 'n') + "\"\n",
         "\"name\" of 501 bytes is past the limit, at most 500 bytes"},
        {"description = \"" + std::string(498, 'd') + "\xc3\xb6\"\n", ""},
        {"description = \"" + std::string(499, 'd') + "\xc3\xb6\"\n",
         "\"description\" of 501 bytes is past the limit, at most 500 bytes"},
        {"[player]\nname = \"" + std::string(501, 'p') + "\"\n",
         "the player's \"name\" of 501 bytes is past the limit"},
        {"[[actor]]\nname = \"" + std::string(1000000, 'w') +
             "\"\nform_id = 0x99\nposition = [0, 0]\n",
         "an actor's \"name\" of 1,000,000 bytes is past the limit, at most 500 bytes"},
        {"[[crowd]]\nname = \"" + std::string(501, 'c') +
             "\"\ncount = 5\nform_id = 0x100\ncenter = [0, 0]\nradius = 9\n",
         "a crowd's \"name\" of 501 bytes is past the limit"},
        {"[[crowd]]\nname = \"c\"\ncount = 999999\nform_id = 0x100\ncenter = [0, 0]\nradius = 9\n" +
             wolf + "position = [0, 0]\n",
         ""},
        {wolf + "position = [0, 0]\n[[crowd]]\nname = \"c\"\ncount = 1000000\nform_id = "
                "0x100\ncenter = [0, 0]\nradius = 9\n",
         "brings the actors to 1,000,001, past the limit, at most 1,000,000 actors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toml);
        try {
            sim::ParseScenario(c.toml, "limits.toml");
            // Reached only when the text was accepted, so a row that expects a refusal fails here.
            EXPECT_STREQ(c.refusal, "") << "accepted";
        } catch (const sim::ScenarioError& e) {
            // An empty string is found in any message, so the search below would pass for a row
            // that should have been accepted. This check is what fails it.
            EXPECT_NE(std::string(c.refusal), "") << e.what();
            EXPECT_NE(e.message.find(c.refusal), std::string::npos) << e.what();
        }
    }
}

// A refusal is one line a terminal shows as it is: control characters and bytes that
// are not UTF-8 escaped, characters kept whole, a long value cut short.
TEST(Scenarios, EchoedInputStaysOnePrintableLine) {
    const struct {
        std::string text, printed;
    } cases[] = {
        {"plain", "plain"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {std::string("be\0fore", 7), "be\\x00fore"},
        {"\x1b[2J\x7f", "\\x1B[2J\\x7F"},
        {"Bj\xc3\xb6rn \xe7\x8a\xb6\xe6\x85\x8b \xf0\x9f\x90\xba",
         "Bj\xc3\xb6rn \xe7\x8a\xb6\xe6\x85\x8b \xf0\x9f\x90\xba"},
        {"Bj\xf6rn", "Bj\\xF6rn"},
        {"\xc2\x9b"
         "31m",
         "\\u009B31m"},
        {"\xc0\xaf \xed\xa0\x80", "\\xC0\\xAF \\xED\\xA0\\x80"},
        // The bidirectional controls reorder the line around them; their neighbours
        // (U+2010, U+202F, U+2070) are letters and spaces like others.
        {"\xe2\x80\xaelive\xe2\x80\xac.toml", "\\u202Elive\\u202C.toml"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xad", "\\u202A\\u202B\\u202D"},
        {"\xd8\x9c \xe2\x80\x8e\xe2\x80\x8f \xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "\\u061C \\u200E\\u200F \\u2066\\u2067\\u2068\\u2069"},
        {"\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xb0", "\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xb0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sim::Printable(c.text), c.printed);
    const std::string name = std::string(100, 'x') + "\xc3\xb6";
    // The text is 59 + 2 + 100 = 161 bytes. The two-byte letter fills bytes 60 and 61, so a cut
    // after byte 60 would split it. It is left out whole, which keeps 59 bytes and leaves 102 to
    // report.
    EXPECT_EQ(sim::Echo(std::string(59, 'x') + "\xc3\xb6" + std::string(100, 'y')),
              std::string(59, 'x') + "... (102 more bytes)");
    try {
        // The newline is in the file's name and the escape byte in a key, so both the place at the
        // front of the message and the text after it must be escaped.
        sim::ParseScenario("[[actor]]\nname = \"" + name + "\"\nform_id = 0x99\nhelth\x1b = 1\n",
                           "a\nb.toml");
        FAIL() << "no error";
    } catch (const sim::ScenarioError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        EXPECT_EQ(what.find('\x1b'), std::string::npos) << what;
        // The file's name is printed with a backslash and the letter n, two characters in place of
        // the newline.
        EXPECT_EQ(what.rfind("a\\nb.toml:", 0), 0u) << what;
    }
}

// A health is a fraction from 0 to 1; a modder thinking in percent writes 20, which the
// plugin would take for a hale actor and never boost. Outside 0 to 1 (nan and inf too)
// it is refused with a hint, unless the actor or crowd says health_unchecked = true,
// which takes any float as it is, for a world that feeds the plugin odd values.
TEST(Scenarios, AHealthOutsideZeroToOneIsRefusedWithAHintUnlessUnchecked) {
    // Both texts end inside their own table, so the keys a row adds after them belong to that
    // actor or crowd.
    const std::string wolf = "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\nposition = [0, 0]\n";
    const std::string herd =
        "[[crowd]]\nname = \"Deer\"\ncount = 3\nform_id = 0x100\ncenter = [0, 0]\nradius = 9\n";
    // Rows put this line before the health as well as after it: the order of the two keys must not
    // matter.
    const std::string unchecked = "health_unchecked = true\n";
    // Unchecked lifts the range, not the type: a written inf is taken as it is, but 1e39, a finite
    // number no 32-bit float can hold, is still refused. In rows that expect a refusal the health
    // is a filler that is not compared.
    struct Case {
        std::string toml;
        const char* refusal; // "": accepted
        float health;        // the actor's first fraction, or the crowd's highest
    } cases[] = {
        {wolf + "health = 0\n", "", 0},
        {wolf + "health = 1\n", "", 1},
        {wolf + "health = 20\n",
         "[[actor]] \"Wolf\" \"health\" 20 is not a fraction from 0 to 1: "
         "health is a fraction, 0.2 for 20%",
         0},
        {wolf + "health = -0.1\n", "\"health\" -0.1 is not a fraction from 0 to 1", 0},
        {wolf + "health = 1.0001\n", "\"health\" 1.0001 is not a fraction", 0},
        {wolf + "health = inf\n", "\"health\" inf is not a fraction", 0},
        {wolf + "health = -inf\n", "\"health\" -inf is not a fraction", 0},
        {wolf + "health = [[0, 1.0], [2, 35]]\n", "a health point's fraction 35 is not a fraction",
         0},
        {herd + "health = 50\n", "[[crowd]] \"Deer\" \"health\" 50 is not a fraction", 0},
        {herd + "health = [0.1, 80]\n", "[[crowd]] \"Deer\" highest \"health\" 80 is not", 0},
        {wolf + "health = 20\n" + unchecked, "", 20},
        {wolf + unchecked + "health = inf\n", "", INFINITY},
        {wolf + unchecked + "health = -inf\n", "", -INFINITY},
        {wolf + unchecked + "health = nan\n", "", NAN},
        {wolf + unchecked + "health = [[0, nan], [2, 0.2]]\n", "", NAN},
        {herd + unchecked + "health = [0.1, 80]\n", "", 80},
        // Unchecked is still a 32-bit float, and the key takes only true or false.
        {wolf + unchecked + "health = 1e39\n",
         "\"health\" 1e+39 is past the limit of a 32-bit float", 0},
        {wolf + "health_unchecked = \"yes\"\nhealth = 20\n",
         "\"health_unchecked\" must be true or false, not a string", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toml);
        try {
            const sim::Scenario s = sim::ParseScenario(c.toml, "health.toml");
            EXPECT_STREQ(c.refusal, "") << "accepted";
            // A row has either an actor or a crowd. Should neither be there, at() throws an
            // exception the handler below does not catch, and the test fails instead of reading
            // past the end.
            const float read =
                s.actors.empty() ? s.crowds.at(0).healthHigh : s.actors.at(0).health.at(0).value;
            // A nan equals nothing, itself included, so the rows that expect one need the second
            // half.
            EXPECT_TRUE(read == c.health || (std::isnan(read) && std::isnan(c.health))) << read;
        } catch (const sim::ScenarioError& e) {
            EXPECT_NE(std::string(c.refusal), "") << e.what();
            EXPECT_NE(e.message.find(c.refusal), std::string::npos) << e.what();
            EXPECT_EQ(sim::BadRefusal(e.what()), "") << e.what();
        }
    }
}

// The slips a hand makes most in TOML get a plain hint before toml++'s own message, at
// toml++'s place: a string left open, a bracket left out, a bare word, a unit after a
// number, a backslash of a Windows path, a colon for the equals sign. A slip that is
// none of them keeps toml++'s message alone.
TEST(Scenarios, CommonTomlSlipsGetAPlainHint) {
    // The place is where the parser gave up, which can be lines after the slip, so the hint names
    // the opening place itself: an array opened at 2:12 is noticed only at 3:1, where the next
    // header begins. A bare word may fail at its second letter, since "five" starts like false and
    // "two" like true. The hint must still quote the whole word.
    struct Case {
        const char* toml;
        int line, column;
        const char* hint; // "": toml++'s message alone
    } cases[] = {
        {"name = \"Bandit\nduration = 5\n", 1, 15,
         "the string that begins at 1:8 needs its closing \" on the same line"},
        {"name = 'Bandit\n", 1, 15, "the string that begins at 1:8 needs its closing ' on"},
        {"description = \"\"\"two\nlines\n", 2, 7,
         "the \"\"\" string that begins at 1:15 needs a closing \"\"\""},
        {"name = \"x\"\n[[actor]\nname = \"a\"\n", 2, 9,
         "a table's header closes on its line with as many ] as it opens: [[actor]]"},
        {"[settings\nkey = 75\n", 1, 10,
         "a table's header closes on its line with as many ] as it opens: [settings]"},
        {"[player]\nposition = [1, 2\n", 2, 18,
         "the array that begins at 2:12 needs its closing ]"},
        {"[player]\nposition = [1, 2\n[[actor]]\n", 3, 1,
         "the array that begins at 2:12 needs its closing ]"},
        {"path = [[0, 1, 2],\n  [1, 3, 4]\nduration = 5\n", 3, 1,
         "the array that begins at 1:8 needs its closing ]"},
        {"skills = { block = 5, marksman = 7\n", 1, 35,
         "the inline table that begins at 1:10 needs its closing } on the same line"},
        {"name = Bandit\n", 1, 8, "text goes in quotes: \"Bandit\"; only true, false, inf and nan"},
        {"duration = five\n", 1, 13, "text goes in quotes: \"five\""},
        {"x = [1, two]\n", 1, 10, "text goes in quotes: \"two\""},
        {"x = [\n  one,\n]\n", 2, 3, "text goes in quotes: \"one\""},
        {"[player]\nhealth = 20%\n", 2, 12,
         "a number is written alone, with no unit or % after it"},
        {"duration = 60 s\n", 1, 15, "a number is written alone"},
        {"name = \"C:\\games\\x\"\n", 1, 12,
         "in \"...\" a backslash begins an escape: write a Windows path as 'C:\\games'"},
        {"duration: 60\n", 1, 9, "a key and its value are joined by =, as in duration = 60"},
        {"duration = = 5\n", 1, 12, ""},
        {"x = [1,, 2]\n", 1, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toml);
        try {
            sim::ParseScenario(c.toml, "slip.toml");
            // Does not leave the test, unlike FAIL, so the remaining rows are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const sim::ScenarioError& e) {
            EXPECT_EQ(e.line, c.line) << e.what();
            EXPECT_EQ(e.column, c.column) << e.what();
            if (*c.hint != '\0') {
                // The hint must come directly after the prefix, with toml++'s own words later, in
                // brackets.
                EXPECT_EQ(e.message.rfind(std::string("not valid TOML: ") + c.hint, 0), 0u)
                    << e.what();
                EXPECT_NE(e.message.find(" (toml++: Error while parsing "), std::string::npos)
                    << e.what();
            } else {
                // With no hint, the library's message is not wrapped and its name does not appear.
                // These checks, like the places in the table, rest on toml++'s wording and
                // positions, so a new release of it may call for new values here.
                EXPECT_EQ(e.message.find("toml++"), std::string::npos) << e.what();
                EXPECT_EQ(e.message.rfind("not valid TOML: Error while parsing", 0), 0u)
                    << e.what();
            }
            EXPECT_EQ(sim::BadRefusal(e.what()), "") << e.what();
        }
    }
}

} // namespace
