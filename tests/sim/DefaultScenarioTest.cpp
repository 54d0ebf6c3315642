// The default scenario played with the real Zarvok.asi: its account, its report and its
// trace, each checked against the rules here rather than against the simulator's own
// judgement. The run's folder is kept for the report's browser test.
#include "sim/input/Sha256.h"
#include "tests/sim/DefaultTrace.h"
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

const std::string RunDir = WinPath(ZARVOK_DEFAULT_RUN);

class DefaultScenario : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        run = new ProcessResult(RunSim({Scenario("default"), "--out", RunDir}));
        facts = new TraceFacts(Gather(RunDir + "\\trace.jsonl"));
        account = new json(ReadJson(RunDir + "\\account.json"));
    }
    static void TearDownTestSuite() {
        delete run;
        delete facts;
        delete account;
    }
    static ProcessResult* run;
    static TraceFacts* facts;
    static json* account;
};
ProcessResult* DefaultScenario::run = nullptr;
TraceFacts* DefaultScenario::facts = nullptr;
json* DefaultScenario::account = nullptr;

TEST_F(DefaultScenario, RunsCleanly) {
    EXPECT_EQ(run->exitCode, 0u) << run->out << run->err;
    EXPECT_GT(facts->lines, 500000u);
    EXPECT_EQ(facts->unreadLines, 0u) << "trace lines that are not one JSON object";
    EXPECT_TRUE(Contains(run->out, "0 engine errors")) << run->out;
    EXPECT_EQ((*account)["engine_errors"], 0);
    EXPECT_FALSE((*account)["stray_settings_file"].get<bool>());
    // The game folder: the plugin and its settings beside it; the toggles wrote there and
    // the state ends on; nothing appeared in the game's own folder.
    const std::string plugins = RunDir + "\\game\\plugins";
    EXPECT_TRUE(FileExists(plugins + "\\Zarvok.asi"));
    EXPECT_EQ(GetPrivateProfileIntA("main", "state", -1, (plugins + "\\Zarvok.ini").c_str()), 0);
    EXPECT_FALSE(FileExists(RunDir + "\\game\\Zarvok.ini"));
}

// The trace's first line records what made it: the scenario, as given and by the
// SHA-256 of its bytes (sim_made_by holds the digest to sha256sum's), and the options.
TEST_F(DefaultScenario, TheTraceSaysWhatMadeIt) {
    std::ifstream in(RunDir + "\\trace.jsonl", std::ios::binary);
    std::string first;
    ASSERT_TRUE(std::getline(in, first));
    EXPECT_EQ(json::parse(first), json::parse(R"({"t":0.0,"pass":0,"kind":"made-by","scenario":)" +
                                              json(Scenario("default")).dump() + R"(,"sha256":")" +
                                              sim::Sha256Hex(ReadFileBytes(Scenario("default"))) +
                                              R"(","passes":null,"stack_skew":0})"));
    EXPECT_EQ(first.find("{\"t\":0.0,\"pass\":0,\"kind\":\"made-by\","), 0u) << first;
}

TEST_F(DefaultScenario, NotificationsComeInOrderAfterTheirDebuggerOutput) {
    const std::vector<std::string> expected = {"Be Careful!", "Zarvok Mod Inactivated!",
                                               "Zarvok Mod Activated!", "Be Careful!",
                                               "Be Careful!"};
    EXPECT_EQ(facts->shown, expected);
    EXPECT_TRUE(std::is_sorted(facts->shownAt.begin(), facts->shownAt.end()));
    EXPECT_EQ(facts->notificationsWithoutDebugFirst, 0) << "the debugger output comes first";
    std::vector<std::string> inAccount;
    for (const json& n : (*account)["notifications"])
        inAccount.push_back(n["text"]);
    EXPECT_EQ(inAccount, expected);
    // The toggles fall on the first pass at or after each press and say what the file
    // holds: the press at 24 s comes in combat, within a pass of the examination's wait and
    // a frame; the one at 30 s, with the behaviour off, within a frame.
    const json& toggles = (*account)["toggles"];
    const double frame = 0.016667;
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_GE(toggles[0]["t"].get<double>(), 24.0);
    EXPECT_LE(toggles[0]["t"].get<double>(), 24.0 + 0.5 + frame);
    EXPECT_EQ(toggles[0]["state_after"], 1);
    EXPECT_GE(toggles[1]["t"].get<double>(), 30.0);
    EXPECT_LE(toggles[1]["t"].get<double>(), 30.0 + frame);
    EXPECT_EQ(toggles[1]["state_after"], 0);
    // The account's text lists them in the same order.
    size_t at = 0;
    for (const std::string& text : expected) {
        at = run->out.find(text, at);
        ASSERT_NE(at, std::string::npos) << text << " missing from the account:\n" << run->out;
        ++at;
    }
}

TEST_F(DefaultScenario, TheWoundedArchersSkillsFollowTheBoostRule) {
    // From the trace alone: each force against the skill read and the health re-read
    // just before it, in the same pass.
    EXPECT_EQ(facts->forces, 33);
    EXPECT_EQ(facts->forcesWithoutRead, 0);
    EXPECT_EQ(facts->forcesAgainstRule, 0);
    EXPECT_EQ(facts->forcedActors, (std::set<std::string>{"Bandit Archer"}));
    EXPECT_EQ(facts->boostHealths, (std::vector<float>{0.22f, 0.18f, 0.12f}));
    // The first boost starts from the scenario's values.
    EXPECT_EQ(facts->firstBefore["marksman"], 62.0f);
    EXPECT_EQ(facts->firstBefore["onehanded"], 35.0f);

    // The account says the same, skill by skill, and each boost starts where the last ended.
    const json& boosts = (*account)["boosts"];
    ASSERT_EQ(boosts.size(), 3u);
    std::map<std::string, float> last;
    for (const json& b : boosts) {
        EXPECT_EQ(b["actor"], "Bandit Archer");
        EXPECT_TRUE(b["rule_holds"].get<bool>());
        EXPECT_TRUE(b["warned"].get<bool>());
        ASSERT_EQ(b["skills"].size(), 11u);
        for (const json& s : b["skills"]) {
            const float before = s["before"].get<float>(), after = s["after"].get<float>();
            EXPECT_EQ(after, Boosted(before, b["health"].get<float>())) << s["name"];
            if (last.count(s["name"])) {
                EXPECT_EQ(before, last[s["name"]]) << s["name"];
            }
            last[s["name"]] = after;
        }
    }
    EXPECT_TRUE(Contains(run->out, "Boosts (3): 33 of 33 forced skills follow the rule"))
        << run->out;
}

TEST_F(DefaultScenario, CallsPerPassEqualTheBudget) {
    EXPECT_TRUE(Contains(run->out, "passes made exactly their budget of calls")) << run->out;
    EXPECT_EQ((*account)["budget"]["passes_different"], 0);

    // Recounted here from the trace: every pass's calls against the budget of the sweep
    // (4 a sample, 49 a sample not finding the player, 1 a listing), the pass's own calls
    // (2 out of combat, 3 in combat, 4 opening the window) and the examination.
    int sweeps = 0, opened = 0, closed = 0, outOfCombat = 0;
    for (auto& [pass, c] : facts->passes) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const int samples = c.fn["FindClosestActor"], listings = c.fn["GetFormID"];
        const int warnings = c.fn["Notification"] - c.toggles;
        const int own = c.fn["GetPlayer"] + c.fn["IsInCombat"] + c.fn["GetCurrentRealTime"];
        if (c.fn["GetPlayer"] == 0) {
            EXPECT_EQ(c.calls, c.toggles) << "behaviour off: only a toggle's notification";
            continue;
        }
        EXPECT_EQ(c.fn["GetPlayer"], 1);
        EXPECT_EQ(c.fn["IsInCombat"], 1);
        EXPECT_TRUE(samples == 0 || samples == 180) << samples;
        EXPECT_EQ(c.fn["GetPositionX"] + c.fn["GetPositionY"] + c.fn["GetPositionZ"], 3 * samples);
        EXPECT_EQ(listings, static_cast<int>(c.found.size())) << "each actor found is listed once";
        // Sweep lookups are 49 a sample not finding the player; the examination adds one per
        // listing.
        EXPECT_EQ(c.fn["GetForm"], 49 * c.notPlayer + listings);
        EXPECT_EQ(c.fn["GetActorValue"], 11 * warnings);
        EXPECT_EQ(c.fn["ForceActorValue"], 11 * warnings);
        const int exam = listings + c.fn["GetActorValuePercentage"] + 23 * warnings;
        const int budget = own + 4 * samples + 49 * c.notPlayer + listings + exam + c.toggles;
        EXPECT_EQ(c.calls, budget);
        if (own == 2)
            ++outOfCombat;
        else if (own == 4) {
            ++opened;
            EXPECT_EQ(samples, 180);
        } else if (samples == 180)
            ++sweeps;
        else {
            ++closed;
            EXPECT_EQ(c.calls, 3 + c.toggles) << "a closed window: the pass's own 3 calls";
        }
    }
    EXPECT_EQ(opened, 1) << "one combat, one window";
    EXPECT_GT(sweeps, 40);
    EXPECT_GT(closed, 5) << "the window closes at 55 s, the fight goes on to 64 s";
    EXPECT_GT(outOfCombat, 500);
}

// The settings file's state is read at the start, and then only at the wait after a
// notification (a toggle's text comes before its write), never at a wait without one.
TEST_F(DefaultScenario, TheSettingsStateIsReadAtTheStartThenAfterEachNotification) {
    int reads = 0, notifications = 0;
    bool notified = false; // a notification since the last read
    for (const nlohmann::json& line : ReadJsonLines(RunDir + "\\trace.jsonl")) {
        if (line.value("function", "") == "Notification") {
            ++notifications;
            notified = true;
        }
        if (line.value("topic", "") != "settings")
            continue;
        SCOPED_TRACE(line.dump());
        if (reads++ == 0)
            EXPECT_EQ(line["pass"], 0) << "the first read is the start's";
        else
            EXPECT_TRUE(notified) << "a read at a wait that no notification came before";
        notified = false;
    }
    EXPECT_GT(notifications, 2);
    EXPECT_EQ(reads, 1 + notifications);
}

// The plugin's main begins at a fixed place, 16-byte aligned, 2 KiB below 0x790000: a
// text argument's cell, on the plugin's stack, lies in the megabyte below it, aligned
// as a 32-bit value is.
TEST_F(DefaultScenario, TextArgumentsLieOnThePluginsStackAligned) {
    int texts = 0;
    for (const nlohmann::json& line : ReadJsonLines(RunDir + "\\trace.jsonl")) {
        if (line.value("kind", "") != "call" || !line.contains("text"))
            continue;
        ++texts;
        const uint32_t cell = line["cells"][1];
        SCOPED_TRACE(line.dump());
        EXPECT_EQ(cell % 4, 0u);
        EXPECT_LT(cell, 0x790000u - 2048);
        EXPECT_GT(cell, 0x790000u - 2048 - (1u << 20));
    }
    EXPECT_GT(texts, 100);
}

TEST_F(DefaultScenario, NoHostStringLivesAcrossAWait) {
    EXPECT_EQ(facts->stringsLiveAtAWait, 0);
    EXPECT_EQ(facts->stringsFreedTwice, 0);
}

TEST_F(DefaultScenario, ReportHoldsTheMapAndTheTimelineAndNothingFromTheNetwork) {
    const std::string html = ReadFileBytes(RunDir + "\\report.html");
    EXPECT_TRUE(Contains(html, "<svg id=\"sweep-map\""));
    EXPECT_TRUE(Contains(html, "<svg id=\"timeline\""));
    EXPECT_TRUE(Contains(html, "class=\"sweep-circle\""));
    size_t samples = 0;
    for (size_t at = html.find("class=\"sample\""); at != std::string::npos;
         at = html.find("class=\"sample\"", at + 1))
        ++samples;
    EXPECT_EQ(samples, 180u);
    // Each sample point says where on the circle it lies: two degrees on from the last.
    for (int k : {0, 1, 45, 179})
        EXPECT_TRUE(Contains(html, "<title>sample " + std::to_string(k) + " at " +
                                       std::to_string(2 * k) + "&#176;: "))
            << "sample " << k;
    for (const char* actor : {"Bandit Archer", "Bandit Chief", "Bandit Thug"})
        EXPECT_TRUE(Contains(html, actor)) << actor;
    EXPECT_TRUE(Contains(html, "class=\"actor boosted\""));
    EXPECT_TRUE(Contains(html, "class=\"actor listed\""));
    EXPECT_TRUE(Contains(html, "class=\"actor player\""));
    EXPECT_TRUE(Contains(html, "4 actors beside the player")) << "the player is not one of them";
    // A small run leaves nothing out, and says nothing of what it would leave out.
    for (const char* note : {" more listed actors are not drawn", " more actors are counted in",
                             " later boosts are counted", " later notifications are in"})
        EXPECT_FALSE(Contains(html, note)) << note;
    // Every boost's marker names each skill's value before and after it, as account.json
    // holds them, and the values between boosts join up.
    const nlohmann::json account = ReadJson(RunDir + "\\account.json");
    ASSERT_GE(account["boosts"].size(), 2u) << "an actor boosted more than once";
    for (const nlohmann::json& boost : account["boosts"]) {
        char title[2048];
        int at =
            std::snprintf(title, sizeof title, "<title>boost at %.3f s:", boost["t"].get<double>());
        for (const nlohmann::json& skill : boost["skills"])
            at += std::snprintf(title + at, sizeof title - size_t(at), "%s %s %.6g &#8594; %.6g",
                                at > 0 && title[at - 1] == ':' ? "" : ",",
                                skill["name"].get<std::string>().c_str(),
                                skill["before"].get<double>(), skill["after"].get<double>());
        EXPECT_TRUE(Contains(html, std::string(title) + "</title>")) << title;
    }
    // The timeline's lanes, one under the other with a gap between: each the same step
    // below the one before, a step taller than a lane.
    const std::regex lane("<text x=\"12\" y=\"[^\"]*\" font-size=\"12\">([^<]*)</text><rect "
                          "x=\"[^\"]*\" y=\"([^\"]*)\" width=\"[^\"]*\" height=\"([^\"]*)\"");
    std::vector<std::pair<std::string, double>> lanes;
    double laneHeight = 0;
    for (std::sregex_iterator it(html.begin(), html.end(), lane), end; it != end; ++it) {
        lanes.push_back({(*it)[1].str(), std::stod((*it)[2].str())});
        laneHeight = std::stod((*it)[3].str());
    }
    ASSERT_EQ(lanes.size(), 4u) << "combat, sweeping, behaviour off, keys and edits";
    for (size_t k = 1; k < lanes.size(); ++k) {
        SCOPED_TRACE(lanes[k].first);
        EXPECT_NEAR(lanes[k].second - lanes[k - 1].second, lanes[1].second - lanes[0].second, 0.01);
        EXPECT_GT(lanes[k].second - lanes[k - 1].second, laneHeight + 1) << "no gap above it";
    }
    // The actors' health fractions change in steps: each health line is drawn of level
    // and upright pieces only.
    const std::regex healthPath("<path class=\"health\" d=\"M([^\"]*)\"");
    size_t steps = 0;
    for (std::sregex_iterator it(html.begin(), html.end(), healthPath), end; it != end; ++it) {
        std::vector<std::pair<std::string, std::string>> points;
        std::istringstream d(std::regex_replace((*it)[1].str(), std::regex(" L"), " "));
        for (std::string x, y; d >> x >> y;)
            points.push_back({x, y});
        for (size_t k = 1; k < points.size(); ++k) {
            steps += points[k].second != points[k - 1].second;
            EXPECT_TRUE(points[k].first == points[k - 1].first ||
                        points[k].second == points[k - 1].second)
                << "a slanted piece in " << (*it)[1].str().substr(0, 200);
        }
    }
    EXPECT_GT(steps, 5u) << "the wounded's health falls";
    // The map's grid: lines across it, each upright or level.
    const size_t grid = html.find("<g stroke=\"#e9ecef\" stroke-width=\"1\">");
    ASSERT_NE(grid, std::string::npos);
    const std::string lines = html.substr(grid, html.find("</g>", grid) - grid);
    const std::regex gridLine(
        "<line x1=\"([^\"]*)\" y1=\"([^\"]*)\" x2=\"([^\"]*)\" y2=\"([^\"]*)\"/>");
    size_t gridLines = 0;
    for (std::sregex_iterator it(lines.begin(), lines.end(), gridLine), end; it != end;
         ++it, ++gridLines)
        EXPECT_TRUE((*it)[1] == (*it)[3] || (*it)[2] == (*it)[4]) << it->str();
    EXPECT_EQ(gridLines, 18u) << "nine each way, 1000 units apart";
    // The map's two circles are named where they cross the diagonal to the upper right.
    std::smatch circle, label;
    ASSERT_TRUE(std::regex_search(
        html, circle,
        std::regex("<circle cx=\"([0-9.]+)\" cy=\"([0-9.]+)\" r=\"([0-9.]+)\" fill=\"#f1f8ff\"")));
    ASSERT_TRUE(std::regex_search(
        html, label,
        std::regex("<text x=\"([0-9.]+)\" y=\"([0-9.]+)\" font-size=\"11\" [^>]*>reach 3600<")));
    const double cx = std::stod(circle[1]), cy = std::stod(circle[2]), r = std::stod(circle[3]);
    EXPECT_NEAR(std::stod(label[1]) - cx, r * 0.72, 0.2) << "right of the centre";
    EXPECT_NEAR(cy - std::stod(label[2]), r * 0.72, 0.2) << "above the centre";
    // The lines' and markers' paths are SVG path data.
    const std::regex path("<path[^>]* d=\"([^\"]*)\"");
    size_t paths = 0;
    for (std::sregex_iterator it(html.begin(), html.end(), path), end; it != end; ++it, ++paths)
        EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("[MLHVZAmlhvza0-9 .,eE+-]*")))
            << (*it)[1].str().substr(0, 200);
    EXPECT_GT(paths, 10u);
    EXPECT_FALSE(Contains(html, "<script"));
    EXPECT_FALSE(Contains(html, "@import"));
    EXPECT_FALSE(Contains(html, "url("));
    std::string rest = html;
    for (size_t at; (at = rest.find("http://www.w3.org/2000/svg")) != std::string::npos;)
        rest.erase(at, 26);
    EXPECT_FALSE(Contains(rest, "http:"));
    EXPECT_FALSE(Contains(rest, "https:"));
}

// The report's counts, recounted from the trace: what the samples of the map's pass
// found (no one is no actor), how long each span of sweeping ran, and when each actor
// was first and last listed.
TEST_F(DefaultScenario, TheReportsCountsAreTheTraces) {
    const std::string html = ReadFileBytes(RunDir + "\\report.html");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, std::regex("Pass ([0-9,]+) at [0-9.]+ s: the first")));
    const uint64_t mapPass = std::stoull(std::regex_replace(m[1].str(), std::regex(","), ""));
    const PassCount& c = facts->passes.at(mapPass);
    const int others = c.notPlayer - c.noOne;
    char samples[200];
    std::snprintf(samples, sizeof samples,
                  "<td>sample points</td><td>180: %d found the player, %d found no one, %d found "
                  "%zu other actors</td>",
                  180 - c.notPlayer, c.noOne, others, c.found.size());
    EXPECT_GT(c.noOne, 0) << "the world has samples that find no one";
    EXPECT_TRUE(Contains(html, samples)) << samples;
    EXPECT_TRUE(Contains(html, "a sample point that found no one")) << "in the legend";

    // Spans of passes that swept one after another, each from its first pass's start to
    // the start of the pass after its last.
    std::vector<std::string> spans;
    double start = -1;
    for (const auto& [pass, at] : facts->passStart) {
        auto it = facts->passes.find(pass);
        const bool swept = it != facts->passes.end() && it->second.fn.count("FindClosestActor") &&
                           it->second.fn.at("FindClosestActor") > 0;
        if (swept && start < 0)
            start = at;
        if (!swept && start >= 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f s", (at - start) / 1000);
            spans.push_back(text);
            start = -1;
        }
    }
    std::vector<std::string> drawn;
    const std::regex length("<text class=\"sweep-length\"[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), length);
         it != std::sregex_iterator(); ++it)
        drawn.push_back((*it)[1].str());
    EXPECT_EQ(drawn, spans) << "the hotkey closes the first span at 24.5 s";
    EXPECT_EQ(spans.size(), 2u);

    // The printed account's words, unwrapped.
    const std::string printed = std::regex_replace(run->out, std::regex("\\s+"), " ");
    ASSERT_EQ((*account)["actors"].size(), 3u);
    for (const json& actor : (*account)["actors"]) {
        SCOPED_TRACE(actor["name"].get<std::string>());
        const auto& [first, last] = facts->listedAt.at(actor["form_id"].get<uint32_t>());
        EXPECT_NEAR(actor["first_listed"].get<double>(), first / 1000, 1e-9);
        EXPECT_NEAR(actor["last_listed"].get<double>(), last / 1000, 1e-9);
        char span[64];
        std::snprintf(span, sizeof span, "from %.3f s to %.3f s", first / 1000, last / 1000);
        EXPECT_TRUE(Contains(printed, " listings " + std::string(span) + ": ")) << span;
        EXPECT_TRUE(Contains(html, "listed-span\">" + std::string(span) + "</td>")) << span;
        EXPECT_TRUE(Contains(html, "listed " + std::string(span) + ":</text>")) << span;
    }
}

// Whether the two files hold the same bytes, read block by block.
bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> bx(1 << 20), by(1 << 20);
    while (x && y) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() ||
            !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin()))
            return false;
    }
    return !x && !y && x.eof() && y.eof();
}

TEST_F(DefaultScenario, TheSameScenarioGivesTheSameTrace) {
    const std::string again = MakeTempDir("sim-again");
    const ProcessResult second = RunSim({Scenario("default"), "--out", again, "--no-report"});
    EXPECT_EQ(second.exitCode, 0u) << second.err;
    EXPECT_TRUE(SameBytes(RunDir + "\\trace.jsonl", again + "\\trace.jsonl"))
        << "two runs of one scenario left different traces";
    RemoveTree(again);
}

} // namespace
