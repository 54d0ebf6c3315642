// zarvok-sim as a user meets it: bad scenario files and missing files get one clear
// message and exit code 2 and leave no report behind; --realtime paces the run; a
// recorded trace replayed without the plugin makes the same calls.
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

struct BadInput {
    const char* mistake;
    const char* toml;
    int line, column;
    const char* says;
};

const char* const Good = R"(duration = 5
[[actor]]
name = "Wolf"
form_id = 0x99
position = [100, 200, 0]
)";

// One case per kind of mistake; the line and column are where the mistake stands.
const BadInput BadInputs[] = {
    {"unknown key at the top", "duration = 5\nfrmae_ms = 16\n", 2, 1,
     "unknown key \"frmae_ms\" in the scenario"},
    {"unknown key in an actor",
     "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\nposition = [1, 2]\nhelth = 0.2\n", 5, 1,
     "unknown key \"helth\" in [[actor]]"},
    {"unknown skill",
     "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\nposition = [1, 2]\nskills = { archery = 5 }\n", 5,
     12, "unknown skill \"archery\""},
    {"wrong type", "frame_ms = \"fast\"\n", 1, 12, "\"frame_ms\" must be a number, not a string"},
    {"wrong type in an actor",
     "[[actor]]\nname = \"Wolf\"\nform_id = \"0x99\"\nposition = [1, 2]\n", 3, 11,
     "must be an integer, not a string"},
    {"missing actor field: name", "[[actor]]\nform_id = 0x99\nposition = [1, 2]\n", 1, 1,
     "[[actor]] has no \"name\", which it needs"},
    {"missing actor field: form id",
     "duration = 5\n[[actor]]\nname = \"Wolf\"\nposition = [1, 2]\n", 2, 1,
     "[[actor]] \"Wolf\" has no \"form_id\", which it needs"},
    {"missing actor field: position", "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\n", 1, 1,
     "has no \"position\" (or \"path\"), which it needs"},
    {"negative time of a press", "[settings]\nkey = 75\n[[press]]\nat = -2.5\n", 4, 6,
     "negative time -2.5 s for a press's \"at\""},
    {"negative time in a path",
     "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\npath = [[0, 1, 2], [-3, 4, 5]]\n", 4, 21,
     "negative time -3 s for a path point's time"},
    {"negative duration", "duration = -10\n", 1, 12, "negative time -10 s for \"duration\""},
    {"not TOML at all", "duration = = 5\n", 1, 12, "not valid TOML"},
    {"form id taken twice",
     "[[actor]]\nname = \"A\"\nform_id = 7\nposition = [1, 2]\n[[actor]]\nname = \"B\"\nform_id = "
     "7\nposition = [1, "
     "2]\n",
     7, 11, "form id 0x7 is already taken"},
    {"times out of order",
     "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\nposition = [1, 2]\nhealth = [[5, 0.5], [2, "
     "0.2]]\n",
     5, 22, "health times must increase"},
    {"a press with no key to press", "[[press]]\nat = 3\n", 1, 1, "has no \"key\""},
};

class SimCommandLine : public testing::Test {
  protected:
    void SetUp() override { dir = MakeTempDir("sim-cli"); }
    void TearDown() override { RemoveTree(dir); }
    std::string dir;
};

TEST_F(SimCommandLine, BadScenariosAreRefusedWithTheirPlace) {
    for (const BadInput& c : BadInputs) {
        SCOPED_TRACE(c.mistake);
        const std::string file = dir + "\\bad.toml";
        const std::string out = dir + "\\out";
        WriteFileBytes(file, c.toml);
        const ProcessResult r = RunSim({file, "--out", out});
        EXPECT_EQ(r.exitCode, 2u) << r.out << r.err;
        const std::string where =
            file + ":" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": error: ";
        EXPECT_TRUE(Contains(r.err, where)) << "expected " << where << "\n got: " << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << "expected " << c.says << "\n got: " << r.err;
        EXPECT_EQ(SplitLines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(r.out.empty()) << "no account for a bad scenario: " << r.out;
        EXPECT_FALSE(FileExists(out)) << "no report, no trace, no folder";
    }
    // The same file without the mistake plays.
    WriteFileBytes(dir + "\\good.toml", Good);
    const ProcessResult r = RunSim({dir + "\\good.toml", "--out", dir + "\\out", "--no-trace"});
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(FileExists(dir + "\\out\\report.html"));
}

TEST_F(SimCommandLine, MissingFilesGetOneLine) {
    WriteFileBytes(dir + "\\good.toml", Good);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{dir + "\\good.toml", "--plugin", dir + "\\nowhere\\Zarvok.asi"}, "no plugin at "},
        {{dir + "\\good.toml", "--engine", dir + "\\nowhere\\ScriptDragon.dll"}, "no engine at "},
        {{dir + "\\absent.toml"}, "cannot open the scenario file"},
        {{dir + "\\good.toml", "--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", dir + "\\out"});
        const ProcessResult r = RunSim(args);
        EXPECT_EQ(r.exitCode, 2u) << r.out << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_EQ(SplitLines(r.err).size(), 1u) << r.err;
        EXPECT_FALSE(FileExists(dir + "\\out\\report.html"));
    }
}

TEST_F(SimCommandLine, RealtimePacesTheRunAndKeepsTheTrace) {
    WriteFileBytes(dir + "\\short.toml", "duration = 1.5\n[[combat]]\nstart = 0.5\n");
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult paced =
        RunSim({dir + "\\short.toml", "--out", dir + "\\paced", "--realtime"});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(paced.exitCode, 0u) << paced.err;
    EXPECT_GE(seconds, 1.4);
    const ProcessResult fast = RunSim({dir + "\\short.toml", "--out", dir + "\\fast"});
    EXPECT_EQ(fast.exitCode, 0u) << fast.err;
    EXPECT_TRUE(ReadFileBytes(dir + "\\paced\\trace.jsonl") ==
                ReadFileBytes(dir + "\\fast\\trace.jsonl"))
        << "pacing changes nothing the plugin sees";
}

TEST_F(SimCommandLine, AReplayWithoutThePluginMakesTheSameCalls) {
    const std::string scenario = dir + "\\fight.toml";
    WriteFileBytes(scenario, R"(duration = 8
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
)");
    const ProcessResult recorded = RunSim({scenario, "--out", dir + "\\recorded"});
    ASSERT_EQ(recorded.exitCode, 0u) << recorded.err;
    const ProcessResult replayed = RunSim(
        {scenario, "--out", dir + "\\replayed", "--replay", dir + "\\recorded\\trace.jsonl"});
    ASSERT_EQ(replayed.exitCode, 0u) << replayed.err;
    auto callsOnly = [](const std::string& path) {
        std::string kept;
        for (nlohmann::json e : ReadJsonLines(path))
            // The engine calls only: without the plugin nothing writes the settings file, so
            // the engine's own notes of its state differ after a toggle.
            if (e["kind"] == "call" || e["kind"] == "wait" || e["kind"] == "string-create" ||
                e["kind"] == "string-free") {
                // A text argument is the address of a cell on the caller's stack.
                if (e["kind"] == "call" && e.contains("text"))
                    e["cells"][1] = 0;
                kept += e.dump() + "\n";
            }
        return kept;
    };
    const std::string a = callsOnly(dir + "\\recorded\\trace.jsonl");
    const std::string b = callsOnly(dir + "\\replayed\\trace.jsonl");
    EXPECT_GT(a.size(), 10000u);
    EXPECT_TRUE(a == b) << "the replay's engine record differs from the plugin's";
}

TEST_F(SimCommandLine, AHostStringLiveAtAWaitIsAnEngineError) {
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
}

TEST_F(SimCommandLine, APassOffItsBudgetIsReported) {
    const std::string scenario = dir + "\\fight.toml";
    WriteFileBytes(scenario, "duration = 3\n[[combat]]\nstart = 1\n[[actor]]\nname = \"Wolf\"\n"
                             "form_id = 0x99\nposition = [900, 300, 0]\n");
    ASSERT_EQ(RunSim({scenario, "--out", dir + "\\recorded"}).exitCode, 0u);
    // The same calls with one of the sweep's lookups left out.
    std::string doctored;
    bool dropped = false;
    for (const std::string& line : SplitLines(ReadFileBytes(dir + "\\recorded\\trace.jsonl"))) {
        if (!dropped && Contains(line, "\"function\":\"GetForm\"")) {
            dropped = true;
            continue;
        }
        doctored += line + "\n";
    }
    ASSERT_TRUE(dropped);
    WriteFileBytes(dir + "\\doctored.jsonl", doctored);
    const ProcessResult r =
        RunSim({scenario, "--out", dir + "\\replayed", "--replay", dir + "\\doctored.jsonl"});
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(Contains(r.out, "1 of ")) << r.out;
    const nlohmann::json account = ReadJson(dir + "\\replayed\\account.json");
    EXPECT_EQ(account["budget"]["passes_different"], 1);
    const nlohmann::json& difference = account["budget"]["differences"][0];
    EXPECT_EQ(difference["budget"].get<int>() - difference["calls"].get<int>(), 1);
}

} // namespace
