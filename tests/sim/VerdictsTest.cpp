// Small worlds played with the real Zarvok.asi, one for each thing the boost rule can
// make of a listing: the account's verdicts for each actor in account.json, its line in
// the printed account, and the verdict beside the report's map and in the actor's row.
// The world with two wounded actors is kept in the build folder for the browser test.
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

const std::string KeptRun = WinPath(ZARVOK_VERDICTS_RUN);
const std::string KeptMapRun = WinPath(ZARVOK_MAP_RUN);

// Combat from 1 s to the end at 6 s: about ten sweeps.
std::string World(const std::string& actors) {
    return "duration = 6\n[[combat]]\nstart = 1\n" + actors;
}

std::string Actor(const std::string& name, int formId, double x, double y,
                  const std::string& health) {
    char place[96];
    std::snprintf(place, sizeof place, "form_id = %d\nposition = [%.1f, %.1f, 0]\n", formId, x, y);
    return "[[actor]]\nname = \"" + name + "\"\n" + place + "health = " + health + "\n";
}

// A ring of sentries standing on the sweep's 180 sample points, each found by its own
// sample only: 180 listings a sweep, far more than the roster's 49 cells. The scout
// stands on sample 0, so its cell is overwritten in every sweep and no later sample
// lists it again.
std::string Ring(int count = 180) {
    std::string actors;
    for (int k = 0; k < count; ++k) {
        const double r = (2.0 * k * 3.14) / 180;
        actors += Actor(k == 0 ? "Scout" : "Sentry " + std::to_string(k), 0x200 + k,
                        std::cos(r) * 1800, std::sin(r) * 1800, k == 0 ? "0.2" : "1.0");
    }
    return actors;
}

struct Shown {
    json account;
    std::string printed, report;
};

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

const json& ActorNamed(const json& account, const std::string& name) {
    for (const json& a : account["actors"])
        if (a["name"] == name)
            return a;
    static const json none = json::object();
    ADD_FAILURE() << "no actor " << name << " in account.json";
    return none;
}

int Count(const json& actor, const char* verdict) {
    return actor.value("verdicts", json::object()).value(verdict, -1);
}

// Every listing has one verdict.
void EachListingOnce(const json& actor) {
    int sum = 0;
    for (const auto& [key, n] : actor["verdicts"].items())
        sum += n.get<int>();
    EXPECT_EQ(sum, actor["listings"].get<int>()) << actor.dump();
    EXPECT_GT(sum, 3) << actor.dump();
}

struct Row {
    const char* name;
    std::string scenario;
    const char* mapVerdict; // the verdict key beside the map, and in an actor's row
    std::function<void(const Shown&)> check;
};

const Row Rows[] = {
    {"a lone wolf at 0.2 takes the baseline and is never boosted",
     World(Actor("Wolf", 0x99, 900, 300, "0.2")), "baseline",
     [](const Shown& s) {
         const json& wolf = ActorNamed(s.account, "Wolf");
         EachListingOnce(wolf);
         EXPECT_EQ(Count(wolf, "baseline"), 1);
         EXPECT_EQ(Count(wolf, "same_as_baseline"), wolf["listings"].get<int>() - 1);
         EXPECT_EQ(wolf["latest"]["same_as_baseline"]["of"], "Wolf");
         EXPECT_EQ(wolf["latest"]["same_as_baseline"]["of_health"], 0.2f);
         EXPECT_TRUE(s.account["boosts"].empty());
         EXPECT_TRUE(Contains(s.printed, "1 took the first baseline, its re-read equal (0.200)"));
         EXPECT_TRUE(Contains(s.printed, "same fraction as the baseline (its own 0.200, taken"));
     }},
    {"a wolf outside the band", World(Actor("Wolf", 0x99, 900, 300, "0.5")), "outside_band",
     [](const Shown& s) {
         const json& wolf = ActorNamed(s.account, "Wolf");
         EachListingOnce(wolf);
         EXPECT_EQ(Count(wolf, "outside_band"), wolf["listings"].get<int>());
         EXPECT_EQ(wolf["latest"]["outside_band"]["health_min"], 0.5f);
         EXPECT_TRUE(Contains(s.printed, "outside the band (0.500)")) << s.printed;
     }},
    {"a wolf boosted once its fraction moves from the baseline, then held by its own boost",
     World(Actor("Wolf", 0x99, 900, 300, "[[0, 0.3], [3, 0.2]]")), "boosted",
     [](const Shown& s) {
         const json& wolf = ActorNamed(s.account, "Wolf");
         EachListingOnce(wolf);
         EXPECT_EQ(Count(wolf, "baseline"), 1);
         EXPECT_GE(Count(wolf, "same_as_baseline"), 1);
         EXPECT_EQ(Count(wolf, "boosted"), 1);
         EXPECT_GE(Count(wolf, "same_as_last_boost"), 1);
         EXPECT_EQ(wolf["latest"]["same_as_last_boost"]["of"], "Wolf");
         EXPECT_EQ(wolf["latest"]["boosted"]["of_health"], 0.3f) << "the baseline it left";
         EXPECT_EQ(s.account["boosts"].size(), 1u);
         EXPECT_TRUE(Contains(s.printed, "same fraction as the last boost (its own 0.200 at"));
     }},
    {"two wounded actors are both boosted on every pass that lists them",
     World(Actor("Close Wolf", 0x90, 100, 0, "1.0") + Actor("Cub", 0x91, -40, 70, "1.0") +
           Actor("Revenant", 0x92, 900, 300, "0.3") + Actor("Warden", 0x93, -900, 300, "0.2")),
     "boosted",
     [](const Shown& s) {
         const json& revenant = ActorNamed(s.account, "Revenant");
         const json& warden = ActorNamed(s.account, "Warden");
         EachListingOnce(revenant);
         EachListingOnce(warden);
         // The revenant comes first in the roster and takes the baseline; after that each
         // boost leaves the last fraction the other's.
         EXPECT_EQ(Count(revenant, "baseline"), 1);
         EXPECT_EQ(Count(revenant, "boosted"), revenant["listings"].get<int>() - 1);
         EXPECT_EQ(Count(warden, "boosted"), warden["listings"].get<int>());
         EXPECT_EQ(s.account["boosts"].size(),
                   size_t(Count(revenant, "boosted") + Count(warden, "boosted")));
         EXPECT_EQ(Count(ActorNamed(s.account, "Close Wolf"), "outside_band"),
                   ActorNamed(s.account, "Close Wolf")["listings"].get<int>());
     }},
    {"the same fraction as another actor's boost holds both",
     World(Actor("Revenant", 0x92, 900, 300, "[[0, 0.3], [3, 0.2]]") +
           Actor("Warden", 0x93, -900, 300, "0.2")),
     "boosted",
     [](const Shown& s) {
         const json& revenant = ActorNamed(s.account, "Revenant");
         const json& warden = ActorNamed(s.account, "Warden");
         EachListingOnce(revenant);
         EachListingOnce(warden);
         EXPECT_GE(Count(revenant, "same_as_last_boost"), 1);
         EXPECT_EQ(revenant["latest"]["same_as_last_boost"]["of"], "Warden");
         EXPECT_GE(Count(warden, "same_as_last_boost"), 1);
         EXPECT_TRUE(Contains(s.printed, "same fraction as the last boost (Warden's 0.200 at"))
             << s.printed;
     }},
    {"a health that is not a number fails the band",
     World(Actor("Wisp", 0x99, 900, 300, "nan\nhealth_unchecked = true")), "not_a_number",
     [](const Shown& s) {
         const json& wisp = ActorNamed(s.account, "Wisp");
         EachListingOnce(wisp);
         EXPECT_EQ(Count(wisp, "not_a_number"), wisp["listings"].get<int>());
         EXPECT_TRUE(wisp["latest"]["not_a_number"]["health"].is_null());
         EXPECT_TRUE(Contains(s.printed, "not a number")) << s.printed;
         // Its panel draws the health line, but no point for a read that is no number.
         EXPECT_TRUE(Contains(s.report, "class=\"health\"")) << "the wisp's panel";
         EXPECT_FALSE(Contains(s.report, ": the plugin read health ")) << "a point at no height";
     }},
    // The map's world, kept for the browser test: a scout 300 units from the player, just
    // where the player's name would go, two actors side by side and a wounded boar. Each
    // entry says when the actor was first and last listed: in every sweep of the fight,
    // from its start at 1 s.
    {"an actor's entry says when it was first and last listed",
     World(Actor("Scout", 0x90, 300, 40, "1.0") + Actor("Twin West", 0x91, -1300, -700, "0.6") +
           Actor("Twin East", 0x92, -1110, -700, "0.6") +
           Actor("Boar", 0x93, 700, 900, "[[0, 0.3], [3, 0.2]]")),
     "boosted",
     [](const Shown& s) {
         for (const char* name : {"Scout", "Twin West", "Twin East", "Boar"}) {
             SCOPED_TRACE(name);
             const json& actor = ActorNamed(s.account, name);
             EachListingOnce(actor);
             const double first = actor["first_listed"], last = actor["last_listed"];
             EXPECT_NEAR(first, 1.0, 0.02) << "the fight's first sweep";
             EXPECT_GT(last, 5.0) << "the last sweep before the end at 6 s";
             EXPECT_LT(last, 6.0);
             char span[64];
             std::snprintf(span, sizeof span, "from %.3f s to %.3f s", first, last);
             EXPECT_TRUE(
                 Contains(s.printed, std::string(name) + " 0x9" +
                                         std::to_string(actor["form_id"].get<int>() - 0x90) + ": " +
                                         actor["listings"].dump() + " listings " + span + ": "))
                 << s.printed;
             EXPECT_TRUE(Contains(s.report, "listed-span\">" + std::string(span) + "</td>"));
             EXPECT_TRUE(Contains(s.report, "listed " + std::string(span) + ":</text>"));
         }
     }},
    {"a listing overwritten in the roster before the examination", World(Ring()), "overwritten",
     [](const Shown& s) {
         const json& scout = ActorNamed(s.account, "Scout");
         EachListingOnce(scout);
         EXPECT_EQ(Count(scout, "overwritten"), scout["listings"].get<int>());
         EXPECT_EQ(scout["latest"]["overwritten"]["of"].get<std::string>().rfind("Sentry ", 0), 0u);
         EXPECT_TRUE(s.account["boosts"].empty()) << "the wounded scout is never examined";
         EXPECT_TRUE(Contains(s.printed, "overwritten in the roster before the examination"));
         // Beside the map, of the sweep's 180 listings: the 49 that the roster's cells
         // kept to the examination, outside the band, and the 131 overwritten; twelve
         // names of each, and how many more.
         EXPECT_TRUE(Contains(s.report, "<tr class=\"verdict outside_band\">"));
         EXPECT_TRUE(Contains(s.report, ", Sentry 142 (1.000) and 37 more</td>"));
         EXPECT_TRUE(Contains(s.report, " and 119 more</td>"));
         // A map of more than 150 actors names only the player (and the boosted).
         EXPECT_EQ(Occurrences(s.report, "<text class=\"label\""), 1u);
     }},
};

TEST(Verdicts, EachWorldShowsItsVerdictInTheAccountAndTheReport) {
    const std::string dir = MakeTempDir("sim-verdicts");
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> outs;
    for (size_t i = 0; i < std::size(Rows); ++i) {
        const std::string file = dir + "\\world" + std::to_string(i) + ".toml";
        WriteFileBytes(file, Rows[i].scenario);
        outs.push_back(i == 3 ? KeptRun : i == 6 ? KeptMapRun : dir + "\\out" + std::to_string(i));
        runs.push_back({file, "--out", outs.back(), "--no-trace"});
    }
    const std::vector<ProcessResult> results = RunSimEach(runs);
    for (size_t i = 0; i < std::size(Rows); ++i) {
        SCOPED_TRACE(Rows[i].name);
        const ProcessResult& r = results[i];
        ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
        // The printed account's lines are wrapped; its words are compared unwrapped.
        std::string printed;
        for (char c : r.out)
            if (!(c == ' ' || c == '\r' || c == '\n') ||
                (!printed.empty() && printed.back() != ' '))
                printed += c == '\r' || c == '\n' ? ' ' : c;
        Shown shown{ReadJson(outs[i] + "\\account.json"), printed,
                    ReadFileBytes(outs[i] + "\\report.html")};
        EXPECT_EQ(shown.account["budget"]["passes_different"], 0)
            << shown.account["budget"]["differences"].dump(1);
        const std::string key = Rows[i].mapVerdict;
        EXPECT_TRUE(Contains(shown.report, "<tr class=\"verdict " + key + "\">"))
            << "beside the map";
        EXPECT_TRUE(Contains(shown.report, "<text class=\"verdict " + key + "\""))
            << "in the actor's row";
        Rows[i].check(shown);
    }
    RemoveTree(dir);
}

// A name far longer than any game's is cut in the printed account and the report, as a
// refusal cuts echoed text, and never inside a letter; account.json keeps it whole.
TEST(Verdicts, ALongNameIsCutInThePrintedAccountAndTheReport) {
    // "Ölgeist-" is 9 bytes; after "abc" an Ö begins at byte 39, so a cut at 40 would fall
    // inside it.
    std::string name = "abc";
    for (int i = 0; i < 25; ++i)
        name += "\xC3\x96lgeist-";
    const std::string dir = MakeTempDir("sim-long-name");
    WriteFileBytes(dir + "\\long.toml", World(Actor(name, 0x99, 900, 300, "[[0, 0.3], [3, 0.2]]")));
    const ProcessResult r = RunSim({dir + "\\long.toml", "--out", dir + "\\out", "--no-trace"});
    ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
    for (const std::string& line : TooWide(r.out, TerminalColumns, OutputFiles(dir + "\\out")))
        ADD_FAILURE() << "wider than the terminal: " << line;
    EXPECT_FALSE(Contains(r.out, name));
    EXPECT_TRUE(Contains(r.out, name.substr(0, 39) + "... (189 more bytes)")) << r.out;
    const std::string report = ReadFileBytes(dir + "\\out\\report.html");
    EXPECT_FALSE(Contains(report, name));
    EXPECT_TRUE(Contains(report, name.substr(0, 39) + "... (189 more bytes)"));
    const json account = ReadJson(dir + "\\out\\account.json");
    EXPECT_EQ(account["actors"][0]["name"], name);
    RemoveTree(dir);
}

// A crowded map (more than 60 actors) of no more than 150 still names every listed
// actor: half the ring, 90 actors all listed, each named, and the player.
TEST(Verdicts, ACrowdedMapOfUpTo150ActorsNamesTheListed) {
    const std::string dir = MakeTempDir("sim-verdicts-named");
    WriteFileBytes(dir + "\\half.toml", World(Ring(90)));
    const ProcessResult r = RunSim({dir + "\\half.toml", "--out", dir + "\\out", "--no-trace"});
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    const std::string report = ReadFileBytes(dir + "\\out\\report.html");
    EXPECT_EQ(Occurrences(report, "<text class=\"label\""), 91u);
    EXPECT_TRUE(Contains(report, "\">Sentry 89</text>"));
    RemoveTree(dir);
}

} // namespace
