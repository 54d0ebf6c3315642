// zarvok-sim's command line as its one option table reads it: each kind of option and
// mistake, and --help listing every option of the table and every exit code.
#include "sim/host/CommandLine.h"
#include "sim/input/Limits.h"
#include "sim/input/Wrap.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using sim::CommandLine;

const char* const PassesProblem =
    "--passes takes a whole number of passes, 1 to 1,000,000 (the limit of a run)";

struct Case {
    std::vector<const char*> args;
    const char* problem; // "": the line is good
    std::function<bool(const CommandLine&)> holds;
};

const Case Cases[] = {
    {{}, "", [](const CommandLine& l) { return l.scenarioPath.empty() && l.trace && l.report; }},
    {{"a.toml", "--out", "dir", "--passes", "12", "--no-trace"},
     "",
     [](const CommandLine& l) {
         return l.scenarioPath == "a.toml" && l.outDir == "dir" && l.passLimit == 12 && !l.trace;
     }},
    {{"--memory-every", "0", "--warm-up", "7"},
     "",
     [](const CommandLine& l) { return l.memoryEvery == 0 && l.warmUpPasses == 7; }},
    {{"--no-engine", "--thread-check", "--stack-skew", "12"},
     "",
     [](const CommandLine& l) { return !l.loadEngine && l.threadCheck && l.stackSkew == 12; }},
    {{"-h"}, "", [](const CommandLine& l) { return l.help; }},
    {{"--quiet"}, "", [](const CommandLine& l) { return l.quiet && !l.progress; }},
    {{"--host-events"}, "", [](const CommandLine& l) { return !l.quiet && l.progress; }},
    {{"--passes", "1000000"}, "", [](const CommandLine& l) { return l.passLimit == 1000000; }},
    // Neither wrapped nor saturated: a number of passes is digits, up to the limit.
    {{"--passes", "0"}, PassesProblem, nullptr},
    {{"--passes", "-1"}, PassesProblem, nullptr},
    {{"--passes", " 1"}, PassesProblem, nullptr},
    {{"--passes", "+1"}, PassesProblem, nullptr},
    {{"--passes", "1000001"}, PassesProblem, nullptr},
    {{"--passes", "99999999999999999999999"}, PassesProblem, nullptr},
    {{"--passes", "18446744073709551617"}, PassesProblem, nullptr},
    {{"--passes", "ten"}, PassesProblem, nullptr},
    {{"--passes", "\xEF\xBC\x95"}, PassesProblem, nullptr}, // a full-width 5
    {{"--passes", ""}, PassesProblem, nullptr},
    {{"--warm-up", "5x"},
     "--warm-up takes a whole number of passes, 0 to 1,000,000 (the limit of a run)",
     nullptr},
    {{"--stack-skew", "-0"}, "--stack-skew takes 0 to 15 bytes", nullptr},
    {{"--stack-skew", "16"}, "--stack-skew takes 0 to 15 bytes", nullptr},
    {{"a.toml", "--out"}, "--out needs a value (DIR)", nullptr},
    {{"--frobnicate"}, "unknown option --frobnicate (zarvok-sim --help lists them)", nullptr},
    {{"a.toml", "b.toml"}, "one scenario at a time: a.toml and b.toml", nullptr},
    // An empty path names no file: not the end-to-end world, not the default folder.
    {{""}, "the scenario's path is empty", nullptr},
    {{"a.toml", "--out", ""}, "--out needs a value, not an empty text", nullptr},
};

TEST(OptionTable, ReadsEachKindOfOptionAndRefusesEachMistake) {
    for (const Case& c : Cases) {
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        SCOPED_TRACE(line);
        CommandLine parsed;
        const std::string problem =
            sim::ParseCommandLine(static_cast<int>(c.args.size()), c.args.data(), parsed);
        EXPECT_EQ(problem, c.problem);
        if (c.holds) {
            EXPECT_TRUE(c.holds(parsed));
        }
    }
}

TEST(OptionTable, HelpListsEveryOptionEveryExitCodeAndEveryLimit) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    sim::PrintUsage(file);
    std::rewind(file);
    std::string help;
    for (int c; (c = std::fgetc(file)) != EOF;)
        help += static_cast<char>(c);
    std::fclose(file);
    // Every line fits a terminal's 80 columns; an entry's lines after its first are
    // indented by four or more, and read as one line here.
    std::string joined;
    size_t start = 0;
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = help.substr(start, end - start);
        EXPECT_LE(sim::Columns(line), sim::TerminalColumns) << line;
        const bool more = line.rfind("    ", 0) == 0;
        joined += (more ? " " + line.substr(line.find_first_not_of(' ')) : "\n" + line);
    }
    for (size_t k = 0; k < sim::OptionCount; ++k) {
        const sim::OptionSpec& o = sim::Options[k];
        std::string form = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        EXPECT_NE(help.find("  " + form + " "), std::string::npos) << form;
        form.resize(std::max<size_t>(form.size(), 16), ' ');
        EXPECT_NE(joined.find("\n  " + form + " " + o.help), std::string::npos) << form;
        // Every option of the table is one the parser takes.
        std::vector<const char*> args = {o.name};
        if (o.value)
            args.push_back(std::string(o.value) == "N" ? "3" : "x");
        CommandLine parsed;
        EXPECT_EQ(sim::ParseCommandLine(static_cast<int>(args.size()), args.data(), parsed), "")
            << o.name;
    }
    for (int code : {SimExit_Done, SimExit_PluginFatal, SimExit_BadInput, SimExit_EngineErrors,
                     SimExit_MainReturned, SimExit_TraceEnded, SimExit_Internal,
                     SimExit_WriteFailed, SimExit_RulesBroken, SimExit_Interrupted})
        EXPECT_NE(help.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
    EXPECT_NE(help.find("When several apply, the first of 2, 6, 7, 130, 1, 4, 3, 5, 8 wins."),
              std::string::npos);
    for (const sim::Limit* limit : sim::limits::All)
        EXPECT_NE(joined.find("\n  " + std::string(limit->what) + ": " + sim::Describe(*limit) +
                              " (" + limit->why + ")"),
                  std::string::npos)
            << limit->what;
}

// Every run option crosses from the host to the engine as it was set: each field is set
// to a value other than its own default, and each comes out of the C struct unchanged.
TEST(OptionTable, EveryRunOptionCrossesToTheEngine) {
    sim::RunOptions set;
    uint64_t count = 7;
#define SET_TEXT(name, init) set.name = std::string(init) + #name;
#define SET_COUNT(name, init) set.name = uint64_t(init) + count++;
#define SET_FLAG(name, init) set.name = !(init);
    SIM_RUN_OPTIONS(SET_TEXT, SET_COUNT, SET_FLAG)
    const SimEngineSettings settings = EngineSettingsOf(set);
    const sim::RunOptions got = RunOptionsOf(settings);
#define SAME(name, init) EXPECT_EQ(got.name, set.name) << #name;
    SIM_RUN_OPTIONS(SAME, SAME, SAME)
    // The defaults too: an option that the command line leaves alone stays as it was.
    const sim::RunOptions defaults = RunOptionsOf(EngineSettingsOf(CommandLine()));
#define DEFAULT(name, init) EXPECT_EQ(defaults.name, init) << #name;
    SIM_RUN_OPTIONS(DEFAULT, DEFAULT, DEFAULT)
}

} // namespace

namespace {

// The simulator page lists every limit with its reason in the words that --help prints
// from the limits table, a limit's lines after its first indented by four.
TEST(OptionTable, TheSimulatorPageListsEveryLimit) {
    std::string page =
        ReadFileBytes(WinPath(std::string(ZARVOK_SCENARIOS) + "/../../docs/simulator.md"));
    ASSERT_FALSE(page.empty());
    for (size_t at; (at = page.find("\n    ")) != std::string::npos;)
        page.replace(at, 5, " ");
    for (const sim::Limit* limit : sim::limits::All)
        EXPECT_NE(page.find(std::string(limit->what) + ": " + sim::Describe(*limit) + " (" +
                            limit->why + ")"),
                  std::string::npos)
            << limit->what;
}

} // namespace
