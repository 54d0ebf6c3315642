// Scenario files and the world a scenario makes, in-process; the limits and the
// refusals of hostile files.
#include "sim/scenario/Scenario.h"
#include "sim/input/Echo.h"
#include "sim/run/BuildWorld.h"
#include "sim/run/Crowd.h"
#include "sim/scenario/NestingScan.h"
#include "sim/world/World.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The file stem and the scenario's own name key must agree, so renaming one without the other
// fails here. A bundled scenario also needs a description and at least one stretch of combat.
TEST(Scenarios, EveryBundledScenarioParsesAndDescribesItself) {
    for (const char* name : {"default", "long-fight", "climbing", "no-settings", "crowd"}) {
        SCOPED_TRACE(name);
        const sim::Scenario s =
            sim::LoadScenario(WinPath(std::string(ZARVOK_SCENARIOS) + "/" + name + ".toml"));
        EXPECT_EQ(s.name, name);
        EXPECT_FALSE(s.description.empty());
        EXPECT_FALSE(s.combat.empty());
    }
}

// Builds one world from a small text and steps it past chosen moments, checking each timeline
// there. The clock only goes forward, so the checks must stay in time order: path and health at 1
// s, health at 1.5 s, path again at 2.5 s.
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
    // The player, the wolf and 50 deer make 52. They stand in that order, which is why index 2
    // below is the first deer; another actor added to the text ahead of the crowd would shift it.
    ASSERT_EQ(world.Actors().size(), 52u);
    EXPECT_TRUE(world.SpatialIndexEnabled());
    const uint32_t wolf = world.FindByFormId(0x99)->handle;
    EXPECT_EQ(world.FindByHandle(wolf)->values["onehanded"], 40.0f);
    // The crowd's members share one copy of its name, each with its number after it.
    const sim::ActorName& herd = world.Actors()[2].name;
    uint32_t deer = 0;
    for (const sim::SimActor& actor : world.Actors())
        if (actor.name.Whole().rfind("Deer", 0) == 0) {
            EXPECT_EQ(actor.name.base, herd.base);
            // The counter goes up as the actors are walked, so this also fixes the order: the
            // first deer met must be "Deer 1", the last "Deer 50".
            EXPECT_EQ(actor.name.Whole(), "Deer " + std::to_string(++deer));
            const double dx = actor.position.x - 1000.0, dy = actor.position.y - 1000.0;
            // The distance is measured in the plane from the crowd's center, with half a unit of
            // slack over the radius of 300 for rounding.
            EXPECT_LE(std::sqrt(dx * dx + dy * dy), 300.5);
        }
    // Without this count the loop would pass even if no actor's name began with "Deer".
    EXPECT_EQ(deer, 50u);
    // The scenario gives seconds, the world takes milliseconds. The start belongs to the combat
    // and the end does not: from 1 s to 3 s, 1000 is in and 3000 is out.
    EXPECT_FALSE(world.combatAt(999));
    EXPECT_TRUE(world.combatAt(1000));
    EXPECT_FALSE(world.combatAt(3000));
    while (world.nowMs < 1000)
        world.WaitMs(0);
    // Positions are interpolated: halfway through the two seconds from x 0 to 200 the player is at
    // 100. At that speed a 10 ms frame covers one unit, hence the tolerance.
    EXPECT_NEAR(world.Player().position.x, 100.0f, 1.0f);
    // Health steps instead of sliding. Between 1.0 at 0 s and 0.25 at 1.5 s, interpolation would
    // give 0.5 here; the old value has to hold until the next point is reached.
    EXPECT_EQ(world.FindByHandle(wolf)->health, 1.0f);
    while (world.nowMs < 1500)
        world.WaitMs(0);
    EXPECT_EQ(world.FindByHandle(wolf)->health, 0.25f);
    while (world.nowMs < 2500)
        world.WaitMs(0);
    // Past its last point, at 2 s, the path holds the final position exactly, so no tolerance is
    // needed.
    EXPECT_EQ(world.Player().position.x, 200.0f);
    // The same crowd comes out the same every time.
    EXPECT_EQ(sim::CrowdPositions(s.crowds[0])[7].x, sim::CrowdPositions(s.crowds[0])[7].x);
}

TEST(Scenarios, ErrorsNameTheLineAndColumn) {
    try {
        sim::ParseScenario(
            "duration = 10\n[[actor]]\nname = \"A\"\nform_id = 5\n  postion = [1, 2]\n", "x.toml");
        FAIL() << "no error";
    } catch (const sim::ScenarioError& e) {
        // The place is counted from 1 and points at the key itself: the two spaces of indentation
        // put "postion" in column 3 of the fifth line.
        EXPECT_EQ(e.line, 5);
        EXPECT_EQ(e.column, 3);
        EXPECT_NE(e.message.find("unknown key \"postion\""), std::string::npos) << e.what();
        // rfind with position 0 matches only at the very start, so this asks for a prefix: file,
        // line, column, then the word error.
        EXPECT_EQ(std::string(e.what()).rfind("x.toml:5:3: error: ", 0), 0u) << e.what();
    }
}

} // namespace

namespace {

// The nesting a text reaches before the TOML reader builds it: strings, comments and
// numbers never count, dotted keys and headers do, arrays and inline tables add one.
TEST(Scenarios, NestingIsCountedAsTheReaderWouldBuildIt) {
    // The place expected is the dot or bracket that opens the first level too deep. In "a.b.c.d.e"
    // the fifth part follows the dot in column 8; of five brackets starting in column 5, the fifth
    // is in column 9. Keys under a header go on from its depth: after [[a.b.c]], d is the fourth
    // level and the dot before e, column 2, opens the fifth.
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
    // The bundled scenarios must stay within five levels; one nested deeper fails here, whatever
    // limit the reader itself applies.
    for (const char* name : {"default", "long-fight", "climbing", "no-settings", "crowd"}) {
        const std::string path = WinPath(std::string(ZARVOK_SCENARIOS) + "/" + name + ".toml");
        EXPECT_EQ(sim::PastNestingLimit(ReadFileBytes(path), 5).line, 0) << name;
    }
}

// Where each limit falls: the value at it plays, the value past it is refused.
TEST(Scenarios, LimitsFallWhereTheTableSays) {
    // This ends inside the actor's table and has no position, so each case that uses it appends
    // one. Keys added after it belong to the actor until a new header begins.
    const std::string wolf = "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\n";
    // Pairs sit on both sides of a limit. At 10 ms a frame, 10,000 s is exactly 1,000,000 passes
    // and plays, while 10,000.1 s is 1,000,010 and does not. A crowd of 999,999 and the wolf reach
    // the actor limit exactly, so the player is not counted. A crowd's center and radius can each
    // fit a float and still fail together: 3e38 plus 1e38 is too large.
    struct Case {
        std::string toml;
        const char* refusal; // "": accepted
    } cases[] = {
        {wolf + "position = [3.4028235e38, -3.4028235e38]\n", ""},
        {wolf + "position = [3.5e38, 0]\n", "\"position\" x 3.5e+38 is past the limit"},
        {wolf + "position = [0, 0]\nskills = { block = -1e30 }\n", ""},
        {wolf + "position = [0, 0]\nhealth = nan\n", "\"health\" must be a number, not nan"},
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
            // Reached only when nothing was thrown, so a case that expected a refusal fails here.
            EXPECT_STREQ(c.refusal, "") << "accepted";
        } catch (const sim::ScenarioError& e) {
            // Searching for an empty string always succeeds, so the check below would let a
            // refused "accepted" case pass. This one catches it.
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
    // The two-byte letter takes bytes 60 and 61, and the cut falls before it rather than through
    // it. That leaves 2 + 100 = 102 bytes to report.
    EXPECT_EQ(sim::Echo(std::string(59, 'x') + "\xc3\xb6" + std::string(100, 'y')),
              std::string(59, 'x') + "... (102 more bytes)");
    try {
        // Both the file name and the text carry a control character, since a refusal repeats the
        // name as well as input.
        sim::ParseScenario("[[actor]]\nname = \"" + name + "\"\nform_id = 0x99\nhelth\x1b = 1\n",
                           "a\nb.toml");
        FAIL() << "no error";
    } catch (const sim::ScenarioError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        EXPECT_EQ(what.find('\x1b'), std::string::npos) << what;
        EXPECT_EQ(what.rfind("a\\nb.toml:", 0), 0u) << what;
    }
}

} // namespace
