// --replay: a recorded trace's engine calls fed to the engine without the plugin. The
// replay makes the same calls, judges with the same exit codes (8 for a rule broken),
// is bound to the scenario and options that made its trace, and plays a trace that ends
// first as far as it goes, with its account.
#include "sim/input/Sha256.h"
#include "sim/input/Thousands.h"
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A wolf wounded in a fight, in turn to two fractions: boosted, then boosted again.
const char* const Fight = R"(duration = 8
[settings]
key = 75
[[combat]]
start = 1
[[actor]]
name = "Wolf"
form_id = 0x99
position = [900, 300, 0]
health = [[0, 1.0], [2, 0.3], [4, 0.2]]
[[press]]
at = 6
)";

// The printed account's header below its first line, its lines joined again.
std::string Header(const std::string& printed) {
    const std::vector<std::string> lines = SplitLines(printed);
    std::string header;
    for (size_t k = 1; k < lines.size() && lines[k].rfind("  ", 0) == 0; ++k)
        header += lines[k].substr(lines[k].find_first_not_of(' ')) + " ";
    return header;
}

// The last message on stderr, with the lines it goes on to.
std::string LastMessage(const std::string& err) {
    const std::vector<std::string> lines = SplitLines(err);
    size_t first = lines.size();
    while (first > 0 && lines[first - 1].rfind("  ", 0) == 0)
        --first;
    std::string last;
    for (size_t k = first == 0 ? 0 : first - 1; k < lines.size(); ++k)
        last += lines[k] + "\n";
    return last;
}

class Replay : public testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempDir("sim-replay");
        scenario = dir + "\\fight.toml";
        WriteFileBytes(scenario, Fight);
    }
    void TearDown() override { RemoveTree(dir); }
    // Plays the scenario once, its trace then in `recorded`.
    void Record() {
        const ProcessResult r = RunSim({scenario, "--out", dir + "\\recorded"});
        ASSERT_EQ(r.exitCode, 0u) << r.err;
        recorded = dir + "\\recorded\\trace.jsonl";
        lines = SplitLines(ReadFileBytes(recorded));
    }
    std::string dir, scenario, recorded;
    std::vector<std::string> lines;
};

TEST_F(Replay, AReplayWithoutThePluginMakesTheSameCalls) {
    ASSERT_NO_FATAL_FAILURE(Record());
    const ProcessResult replayed =
        RunSim({scenario, "--out", dir + "\\replayed", "--replay", recorded});
    ASSERT_EQ(replayed.exitCode, 0u) << replayed.err;
    // The engine calls only: without the plugin nothing writes the settings file, so the
    // engine's own notes of its state differ after a toggle. The lines are compared as
    // the one trace writer wrote them, which is the same as comparing their objects.
    auto callsOnly = [](const std::string& path) {
        std::string kept;
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            const bool call = Contains(line, "\"kind\":\"call\"");
            if (!call && !Contains(line, "\"kind\":\"wait\"") &&
                !Contains(line, "\"kind\":\"string-create\"") &&
                !Contains(line, "\"kind\":\"string-free\""))
                continue;
            // A text argument is the address of a cell on the caller's stack.
            if (call && Contains(line, "\"text\":")) {
                const size_t cell = line.find(',', line.find("\"cells\":[")) + 1;
                line.replace(cell, line.find_first_of(",]", cell) - cell, "0");
            }
            kept += line + "\n";
        }
        return kept;
    };
    const std::string a = callsOnly(recorded);
    const std::string b = callsOnly(dir + "\\replayed\\trace.jsonl");
    EXPECT_GT(a.size(), 10000u);
    EXPECT_TRUE(a == b) << "the replay's engine record differs from the plugin's";
}

TEST_F(Replay, AHostStringLiveAtAWaitIsAnEngineError) {
    WriteFileBytes(dir + "\\two.toml", "passes = 2\n");
    // A string made and not freed before the pass ends, then freed in the next pass.
    WriteFileBytes(dir + "\\leaky.jsonl",
                   "{\"kind\":\"string-create\",\"handle\":7,\"text\":\"health\"}\n"
                   "{\"kind\":\"wait\",\"ms\":0}\n"
                   "{\"kind\":\"string-free\",\"handle\":7,\"text\":\"health\"}\n"
                   "{\"kind\":\"wait\",\"ms\":0}\n");
    const ProcessResult r =
        RunSim({dir + "\\two.toml", "--out", dir + "\\out", "--replay", dir + "\\leaky.jsonl"});
    EXPECT_EQ(r.exitCode, 3u) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "1 engine errors")) << r.out;
    EXPECT_TRUE(Contains(r.out, "host strings live at a wait of pass 0")) << r.out;

    // A string live at 25 waits: 25 errors counted, the first 20 kept in account.json.
    WriteFileBytes(dir + "\\many.toml", "passes = 25\n");
    std::string leaks = "{\"kind\":\"string-create\",\"handle\":7,\"text\":\"health\"}\n";
    for (int i = 0; i < 25; ++i)
        leaks += "{\"kind\":\"wait\",\"ms\":0}\n";
    WriteFileBytes(dir + "\\many.jsonl", leaks);
    const ProcessResult many =
        RunSim({dir + "\\many.toml", "--out", dir + "\\many", "--replay", dir + "\\many.jsonl"});
    EXPECT_EQ(many.exitCode, 3u) << many.out << many.err;
    const nlohmann::json account = ReadJson(dir + "\\many\\account.json");
    EXPECT_EQ(account["engine_errors"], 25);
    ASSERT_EQ(account["errors"].size(), 20u);
    EXPECT_TRUE(Contains(account["errors"][19].get<std::string>(), "wait of pass 19"));
}

// A run that ends, but in which the plugin broke a rule, ends with exit 8, and its account
// names each rule broken, counted; a replay judges with the same codes. The plugin here
// keeps its rules, so the traces are doctored: one of the sweep's look-ups left out (a
// pass off its budget), a forced skill off the boost rule, a boost's warning left out.
TEST_F(Replay, ARuleBrokenEndsWithExit8AndTheAccountNamesIt) {
    ASSERT_NO_FATAL_FAILURE(Record());
    EXPECT_TRUE(Contains(ReadFileBytes(dir + "\\recorded\\account.json"), "\"exit_code\": 0"));
    // Returns the trace with the first call of `function` that holds `what` changed by
    // `change` (to nothing: left out).
    const auto doctored = [&](const std::string& function, const std::string& what,
                              const std::function<std::string(const std::string&)>& change) {
        std::string trace;
        bool done = false;
        for (const std::string& line : lines) {
            const bool hit = !done && Contains(line, "\"function\":\"" + function + "\",") &&
                             Contains(line, what);
            done = done || hit;
            const std::string kept = hit ? change(line) : line;
            if (!kept.empty())
                trace += kept + "\n";
        }
        EXPECT_TRUE(done) << function;
        return trace;
    };
    const auto leftOut = [](const std::string&) { return std::string(); };
    const auto forcedOff = [](const std::string& line) {
        nlohmann::json call = nlohmann::json::parse(line);
        call["cells"][2] = call["cells"][2].get<uint32_t>() + 1; // the float's next value
        return call.dump();
    };
    const struct {
        const char* what;
        std::string trace;
        std::vector<std::string> broken;
    } cases[] = {
        {"as recorded", ReadFileBytes(recorded), {}},
        {"a look-up left out", doctored("GetForm", "", leftOut), {"passes"}},
        {"a skill off the rule", doctored("ForceActorValue", "", forcedOff), {"skills"}},
        {"a warning left out",
         doctored("Notification", "\"text\":\"Be Careful!\"", leftOut),
         {"passes", "warnings"}},
    };
    std::vector<std::vector<std::string>> runs;
    for (const auto& c : cases) {
        const std::string name = dir + "\\case" + std::to_string(runs.size());
        WriteFileBytes(name + ".jsonl", c.trace);
        runs.push_back({scenario, "--out", name, "--replay", name + ".jsonl"});
    }
    const std::vector<ProcessResult> results = RunSimEach(runs);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const ProcessResult& r = results[i];
        const nlohmann::json account = ReadJson(runs[i][2] + "\\account.json");
        std::vector<std::string> broken, printed;
        for (const nlohmann::json& rule : account["rules_broken"]) {
            broken.push_back(rule["rule"]);
            printed.push_back("  - " + rule["text"].get<std::string>());
        }
        EXPECT_EQ(broken, cases[i].broken);
        const unsigned long code = cases[i].broken.empty() ? 0 : 8;
        EXPECT_EQ(r.exitCode, code) << r.err;
        EXPECT_EQ(account["exit_code"], code);
        EXPECT_EQ(account["rules_kept"], cases[i].broken.empty());
        // The printed verdict names the same rules, as account.json words them.
        const std::string verdict = r.out.substr(r.out.find("\nVerdict: "));
        EXPECT_EQ(SplitLines(verdict)[1], "Verdict: exit code " + std::to_string(code));
        for (const std::string& line : printed)
            EXPECT_TRUE(Contains(verdict, line + "\r\n")) << verdict;
    }
    // Counted against what it was judged on: one pass of all of them differs, by one call.
    const nlohmann::json lookUp = ReadJson(runs[1][2] + "\\account.json");
    EXPECT_EQ(lookUp["rules_broken"][0]["text"],
              "1 of " + sim::Thousands(lookUp["passes"].get<uint64_t>()) +
                  " passes differ from the budget or the rules");
    const nlohmann::json& difference = lookUp["budget"]["differences"][0];
    EXPECT_EQ(difference["pass"], 61);
    EXPECT_EQ(difference["calls"], 7488);
    EXPECT_EQ(difference["budget"], 7489);
    // The printed account names the pass, its calls and its budget, and lists no more.
    EXPECT_TRUE(Contains(results[1].out,
                         "  1 of 150 passes differ from the budget or the rules:\r\n"
                         "    pass 61 at 1.017 s (in combat, window opens): 7,488 "
                         "calls, budget 7,489: the\r\n"
                         "      pass made 7488 game calls\r\n\r\nEngine\r\n"))
        << results[1].out;
    const nlohmann::json skill = ReadJson(runs[2][2] + "\\account.json");
    EXPECT_EQ(skill["rules_broken"][0]["count"], 1);
    EXPECT_EQ(skill["rules_broken"][0]["of"], skill["skills_checked"]);
}

// The trace's first line records what made it; a replay with another scenario or other
// options is refused, both named, before any output. The scenario's bytes count, not its
// path, and the options that change nothing the plugin meets may differ. A trace from
// before the record is replayed unchecked, and says so.
TEST_F(Replay, AReplayIsBoundToWhatMadeItsTrace) {
    ASSERT_NO_FATAL_FAILURE(Record());
    const std::string digest = nlohmann::json::parse(lines[0])["sha256"];
    const std::string copy = dir + "\\elsewhere.toml", other = dir + "\\other.toml";
    WriteFileBytes(copy, Fight);
    WriteFileBytes(other, std::string(Fight) + "# one more line\n");
    WriteFileBytes(dir + "\\older.jsonl", ReadFileBytes(recorded).substr(lines[0].size() + 1));
    WriteFileBytes(dir + "\\no-line.jsonl", "{\"t\":0.0,\"pass\":0,\"kind\":\"made-by\"");
    WriteFileBytes(dir + "\\unwhole.jsonl", "{\"t\":0.0,\"pass\":0,\"kind\":\"made-by\"}\n");
    const std::string shown = recorded; // as given on the command line
    const auto made = [&](const std::string& path, const std::string& options) {
        return path + " (SHA-256 " + digest.substr(0, 12) + ") with " + options;
    };
    const struct {
        const char* what;
        std::vector<std::string> args;
        unsigned long code;
        std::string says; // stderr, the message whole
    } cases[] = {
        {"the same bytes elsewhere", {copy, "--replay", recorded}, 0, ""},
        {"options that change nothing",
         {scenario, "--replay", recorded, "--quiet", "--no-trace"},
         0,
         ""},
        {"another scenario",
         {other, "--replay", recorded},
         2,
         "zarvok-sim: --replay " + shown + " was made by " + made(scenario, "no --passes") +
             ", not by " + other + " (SHA-256 " +
             sim::Sha256Hex(ReadFileBytes(other)).substr(0, 12) +
             ") with no --passes: replay it with what made it"},
        {"other passes",
         {scenario, "--replay", recorded, "--passes", "50"},
         2,
         "zarvok-sim: --replay " + shown + " was made by " + made(scenario, "no --passes") +
             ", not by " + made(scenario, "--passes 50") + ": replay it with what made it"},
        {"another skew",
         {scenario, "--replay", recorded, "--stack-skew", "4"},
         2,
         "zarvok-sim: --replay " + shown + " was made by " +
             made(scenario, "no --passes and --stack-skew 0") + ", not by " +
             made(scenario, "no --passes and --stack-skew 4") + ": replay it with what made it"},
        {"a trace from before the record",
         {scenario, "--replay", dir + "\\older.jsonl"},
         0,
         "zarvok-sim: --replay " + dir +
             "\\older.jsonl records nothing of what made it (a trace from before traces did): "
             "replayed with this scenario and these options unchecked"},
        {"no whole first line",
         {scenario, "--replay", dir + "\\no-line.jsonl"},
         2,
         "zarvok-sim: " + dir + "\\no-line.jsonl has no whole first line: not a trace"},
        {"a record cut short",
         {scenario, "--replay", dir + "\\unwhole.jsonl"},
         2,
         "zarvok-sim: " + dir +
             "\\unwhole.jsonl: its first line, the record of what made it, is not whole"},
        // A replay loads no plugin: the one named is not looked at.
        {"a plugin that is not there",
         {scenario, "--replay", recorded, "--plugin", dir + "\\nowhere\\Zarvok.asi"},
         0,
         ""},
        {"a plugin that is no DLL", {scenario, "--replay", recorded, "--plugin", scenario}, 0, ""},
    };
    std::vector<std::vector<std::string>> runs;
    for (const auto& c : cases) {
        runs.push_back(c.args);
        runs.back().insert(runs.back().end(),
                           {"--out", dir + "\\out" + std::to_string(runs.size())});
    }
    const std::vector<ProcessResult> results = RunSimEach(runs);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const ProcessResult& r = results[i];
        EXPECT_EQ(r.exitCode, cases[i].code) << r.err;
        std::string problem;
        if (cases[i].says.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(OneMessage(r.err, runs[i], problem), cases[i].says);
            EXPECT_EQ(problem, "");
        }
        const std::string out = runs[i].back();
        EXPECT_EQ(FileExists(out), cases[i].code == 0) << "a refusal leaves no folder";
        if (cases[i].code == 0) {
            EXPECT_EQ(ReadJson(out + "\\account.json")["exit_code"], 0);
        }
    }
    const nlohmann::json older = ReadJson(runs[5].back() + "\\account.json");
    EXPECT_EQ(older["replay_bound"], false);
    EXPECT_EQ(ReadJson(runs[0].back() + "\\account.json")["replay_bound"], true);
    EXPECT_TRUE(Contains(Header(results[5].out),
                         "The trace records nothing of what made it (it was written before "
                         "traces did): replayed with this scenario and these options unchecked."))
        << results[5].out;
}

// A trace that ends before the run does is replayed as far as it goes and gets its
// account and report: one cut short, here inside a line, as such, with exit 5; one whose
// run was interrupted, which ends with the note of it (sim_interrupt replays a real
// one), as interrupted where the recorded run was, with 130; one that ends on a note of
// another topic, as cut short. The run stops where the
// recorded run stood after the last line played: the next line's time and pass.
TEST_F(Replay, ATraceThatEndsFirstIsReplayedAsFarAsItGoes) {
    ASSERT_NO_FATAL_FAILURE(Record());
    // A wait in the middle of the fight, and the line after it.
    size_t at = lines.size() / 2;
    while (!Contains(lines[at], "\"kind\":\"wait\""))
        ++at;
    const nlohmann::json next = nlohmann::json::parse(lines[at + 1]);
    const double t = next["t"];
    const uint64_t pass = next["pass"];
    std::string head;
    for (size_t i = 0; i <= at; ++i)
        head += lines[i] + "\n";
    WriteFileBytes(dir + "\\cut.jsonl", head + lines[at + 1].substr(0, 20));
    // The last line: a note at the time and pass of the line after the wait.
    const auto note = [&](const char* text, const char* topic, int value) {
        return head +
               nlohmann::json({{"t", t},
                               {"pass", pass},
                               {"kind", "note"},
                               {"text", text},
                               {"topic", topic},
                               {"value", value}})
                   .dump() +
               "\n";
    };
    WriteFileBytes(dir + "\\interrupted.jsonl", note("interrupted by Ctrl-C", "interrupt", 1));
    WriteFileBytes(dir + "\\noted.jsonl", note("key 0x4B down", "key", 75));
    const std::vector<ProcessResult> r = RunSimEach(
        {{scenario, "--out", dir + "\\cut", "--replay", dir + "\\cut.jsonl"},
         {scenario, "--out", dir + "\\interrupted", "--replay", dir + "\\interrupted.jsonl"},
         {scenario, "--out", dir + "\\noted", "--replay", dir + "\\noted.jsonl"}});
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f s", t / 1000);
    const std::string where = std::string(seconds) + ", pass " + sim::Thousands(pass);
    const std::string endedLast = "zarvok-sim: the trace ended at " + std::string(seconds) +
                                  " simulated, pass " + sim::Thousands(pass) +
                                  ", before the run did";
    const std::string endedHeader =
        "the trace ended at " + where + ", before the run did: this is the account of what it held";
    const struct {
        const char* out;
        unsigned long code;
        const char* field;
        std::string last, header;
    } cases[] = {
        {"cut", 5, "trace_ended_at", endedLast, endedHeader},
        {"interrupted", 130, "interrupted_at",
         "zarvok-sim: the recorded run was interrupted by Ctrl-C at " + std::string(seconds) +
             " simulated, pass " + sim::Thousands(pass),
         "the recorded run was interrupted by Ctrl-C at " + where +
             ": this is the account of what ran until then"},
        {"noted", 5, "trace_ended_at", endedLast, endedHeader},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].out);
        const std::string out = dir + "\\" + cases[i].out;
        EXPECT_EQ(r[i].exitCode, cases[i].code) << r[i].err;
        std::string problem;
        EXPECT_EQ(OneMessage(LastMessage(r[i].err), {}, problem), cases[i].last) << r[i].err;
        EXPECT_EQ(problem, "");
        const nlohmann::json account = ReadJson(out + "\\account.json");
        EXPECT_EQ(account["exit_code"], cases[i].code);
        EXPECT_EQ(account[cases[i].field]["pass"], pass);
        EXPECT_EQ(account[cases[i].field]["t"], t / 1000);
        // The printed header and the report say so.
        EXPECT_TRUE(Contains(Header(r[i].out), cases[i].header)) << r[i].out;
        EXPECT_TRUE(Contains(ReadFileBytes(out + "\\report.html"),
                             i != 1 ? "<b>The trace ended at " + where + "</b>"
                                    : "the recorded run was interrupted by Ctrl-C at " + where))
            << "the report";
    }
    EXPECT_EQ(ReadJson(dir + "\\interrupted\\account.json")["interrupted_at"]["text"],
              "the recorded run was interrupted by Ctrl-C");
}

} // namespace
