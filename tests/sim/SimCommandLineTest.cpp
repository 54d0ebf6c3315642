// zarvok-sim as a user meets it: bad scenario files and missing files get one clear
// message and exit code 2 and leave no report behind; --realtime paces the run; a
// recorded trace replayed without the plugin makes the same calls.
#include "sim/input/Limits.h"
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

struct BadInput {
    const char* mistake;
    std::string toml;
    int line, column; // 0: the mistake has no place in the file
    const char* says;
};

// [a.a.a...]: a table nested `levels` deep.
std::string Deep(int levels) {
    std::string text = "[a";
    for (int i = 1; i < levels; ++i)
        text += ".a";
    return text + "]\n";
}

std::string Crowd(int n, int count) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "[[crowd]]\nname = \"c%d\"\ncount=%d\nform_id = 0x%X\ncenter = [0, 0]\nradius = "
                  "9\n",
                  n, count, 0x100000 + n * 0x1000000);
    return text;
}

// One case per kind of mistake; the line and column are where the mistake stands.
const BadInput BadInputs[] = {
    {"unknown key at the top", "duration = 5\nfrmae_ms = 16\n", 2, 1,
     "unknown key \"frmae_ms\" in the scenario"},
    {"unknown key in an actor", std::string(Wolf) + "helth = 0.2\n", 5, 1,
     "unknown key \"helth\" in [[actor]]"},
    {"unknown skill", std::string(Wolf) + "skills = { archery = 5 }\n", 5, 12,
     "unknown skill \"archery\""},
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
    {"a string left open", "name = \"Bandit\nduration = 5\n", 1, 15,
     "not valid TOML: the string that begins at 1:8 needs its closing \" on the same line "
     "(toml++: "},
    {"a health in percent", std::string(Wolf) + "health = 20\n", 5, 10,
     "[[actor]] \"Wolf\" \"health\" 20 is not a fraction from 0 to 1: health is a fraction, 0.2 "
     "for 20%"},
    // toml++ 3.3 reaches a branch it marks unreachable when it asks whether such a
    // letter is a blank; the reader must still name it.
    {"a key in letters outside ASCII",
     "duration = 5\n\xc3\xa9p\xc3\xa9"
     "e = 1\n",
     2, 1, "saw '\xc3\xa9'"},
    {"a letter outside ASCII after a value", "duration = 5 \xce\xa0\n", 1, 14,
     "expected a comment or whitespace, saw '\xce\xa0'"},
    {"form id taken twice",
     "[[actor]]\nname = \"A\"\nform_id = 7\nposition = [1, 2]\n[[actor]]\nname = \"B\"\nform_id = "
     "7\nposition = [1, 2]\n",
     7, 11, "form id 0x7 is already taken"},
    {"times out of order", std::string(Wolf) + "health = [[5, 0.5], [2, 0.2]]\n", 5, 22,
     "health times must increase"},
    {"a press with no key to press", "[[press]]\nat = 3\n", 1, 1, "has no \"key\""},
    {"a press with no key, and a settings text that names no hotkey",
     "[settings]\ntext = \"[main]\\r\\nstate=0\\r\\n\"\n[[press]]\nat = 3\n", 3, 1,
     "has no \"key\", and the settings file names no hotkey to press"},
    {"a press with no key, and a hotkey whose low byte is 0",
     "[settings]\nkey = 256\n[[press]]\nat = 3\n", 3, 1, "has no \"key\""},
    // Values that drive the run's time, memory or output, each refused at its limit.
    {"a starting skill of inf", std::string(Wolf) + "skills = { onehanded = inf }\n", 5, 24,
     "skill \"onehanded\" inf is past the limit of a 32-bit float, at most 3.40282e+38"},
    {"a dotted table 44,000 deep", Deep(44000), 1, 65,
     "tables and arrays nest deeper than the limit, at most 32 levels"},
    {"three crowds of a million", Crowd(0, 1000000) + Crowd(1, 1000000) + Crowd(2, 1000000), 9, 7,
     "\"c1\" brings the actors to 2,000,000, past the limit, at most 1,000,000 actors"},
    {"control characters in a key", std::string(Wolf) + "\"a\\nb\\u001b[31m\" = 1\n", 5, 1,
     "unknown key \"a\\nb\\x1B[31m\" in [[actor]]"},
    {"a frame that never ends the run", "frame_ms = 1e-9\n", 1, 12,
     "\"frame_ms\" 1e-09 ms is past the limit, at least 0.1 ms"},
    {"a frame of nan", "frame_ms = nan\n", 1, 12,
     "\"frame_ms\" must be a number of milliseconds, not nan"},
    {"a duration of 1e308", "duration = 1e308\n", 1, 12,
     "\"duration\" 1e+308 s is past the limit, at most 86,400 s"},
    {"a day in 60 frames a second", "duration = 86400\n", 1, 12,
     "passes, past the limit, at most 1,000,000 passes (\"passes\" ends the run sooner)"},
    {"passes past the limit", "passes = 5000000\n", 1, 10,
     "\"passes\" 5000000 is past the limit, at most 1,000,000 passes"},
    {"a position past the floats", "[player]\nposition = [1e39, 0, 0]\n", 2, 13,
     "[player] \"position\" x 1e+39 is past the limit of a 32-bit float"},
    {"a crowd's centre past the floats",
     "[[crowd]]\nname = \"c\"\ncount = 5\nform_id = 0x100\ncenter = [1e39, 0]\nradius = 5\n", 5, 11,
     "\"center\" x 1e+39 is past the limit of a 32-bit float"},
    {"a crowd's radius past the floats",
     "[[crowd]]\nname = \"c\"\ncount = 5\nform_id = 0x100\ncenter = [0, 0]\nradius = 1e300\n", 6,
     10, "\"radius\" 1e+300 is past the limit of a 32-bit float"},
    {"a file past the size limit", "# " + std::string(5 << 20, 'x') + "\n", 0, 0,
     "the scenario file is larger than the limit, at most 4,194,304 bytes"},
};

class SimCommandLine : public testing::Test {
  protected:
    void SetUp() override { dir = MakeTempDir("sim-cli"); }
    void TearDown() override { RemoveTree(dir); }
    // Exit 2, exactly one line on stderr that names the place and says what, nothing on
    // stdout, and no output folder at all.
    static void ExpectRefused(const ProcessResult& r, const std::string& where,
                              const std::string& says, const std::string& out) {
        EXPECT_EQ(r.exitCode, 2u) << r.out << r.err;
        EXPECT_TRUE(Contains(r.err, where)) << "expected " << where << "\n got: " << r.err;
        EXPECT_TRUE(Contains(r.err, says)) << "expected " << says << "\n got: " << r.err;
        EXPECT_EQ(SplitLines(r.err).size(), 1u) << r.err;
        EXPECT_LT(r.err.size(), 400u) << "an echoed value is shortened";
        EXPECT_TRUE(r.out.empty()) << "no account for bad input: " << r.out;
        EXPECT_FALSE(FileExists(out)) << "no report, no trace, no folder";
    }
    std::string dir;
};

TEST_F(SimCommandLine, BadScenariosAreRefusedWithTheirPlace) {
    std::vector<std::vector<std::string>> runs;
    for (size_t i = 0; i < std::size(BadInputs); ++i) {
        const std::string file = dir + "\\bad" + std::to_string(i) + ".toml";
        WriteFileBytes(file, BadInputs[i].toml);
        runs.push_back({file, "--out", dir + "\\out" + std::to_string(i)});
    }
    const std::vector<ProcessResult> results = RunSimEach(runs);
    for (size_t i = 0; i < std::size(BadInputs); ++i) {
        const BadInput& c = BadInputs[i];
        SCOPED_TRACE(c.mistake);
        const std::string place =
            c.line == 0 ? "" : ":" + std::to_string(c.line) + ":" + std::to_string(c.column);
        ExpectRefused(results[i], runs[i][0] + place + ": error: ", c.says, runs[i][2]);
    }
    // The same file without the mistake plays.
    WriteFileBytes(dir + "\\good.toml", Good);
    const ProcessResult r = RunSim({dir + "\\good.toml", "--out", dir + "\\out", "--no-trace"});
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(FileExists(dir + "\\out\\report.html"));
}

TEST_F(SimCommandLine, BadCommandLinesAndFilesGetOneLine) {
    const std::string good = dir + "\\good.toml";
    WriteFileBytes(good, Good);
    // A pipe that opens: it must be refused for what it is, not read as an empty scenario.
    const std::string pipe =
        "\\\\.\\pipe\\zarvok-sim-test-" + std::to_string(GetCurrentProcessId());
    WriteFileBytes(dir + "\\empty.jsonl", "");
    WriteFileBytes(dir + "\\notes.jsonl",
                   "{\"t\":0,\"pass\":0,\"kind\":\"note\",\"text\":\"x\"}\n");
    HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 4, 4096,
                                     4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{good, "--plugin", dir + "\\nowhere\\Zarvok.asi"}, "zarvok-sim: no plugin at "},
        {{good, "--plugin", good}, "good.toml is not a DLL"},
        {{good, "--engine", dir + "\\nowhere\\ScriptDragon.dll"}, "zarvok-sim: no engine at "},
        {{dir + "\\absent.toml"}, "absent.toml: error: cannot open the scenario file"},
        {{good, "--frobnicate"}, "zarvok-sim: unknown option --frobnicate"},
        {{""}, "zarvok-sim: the scenario's path is empty"},
        {{good, "--passes", "-1"}, "--passes takes a whole number of passes, 1 to 1,000,000"},
        {{good, "--passes", "99999999999999999999999"}, "1 to 1,000,000 (the limit of a run)"},
        {{good, "--a\nb\x1b[31m"}, "zarvok-sim: unknown option --a\\nb\\x1B[31m (zarvok-sim"},
        {{good, "--" + std::string(5000, 'x')}, "more bytes) (zarvok-sim --help lists them)"},
        {{dir}, ": error: a folder, not a scenario file"},
        {{"NUL"}, "NUL: error: a device or a pipe, not a scenario file"},
        {{pipe}, pipe + ": error: a device or a pipe, not a scenario file"},
        {{WinPath(ZARVOK_TEST_FIFO)}, "fifo: error: a device or a pipe, not a scenario file"},
        {{good, "--replay", "NUL"}, "zarvok-sim: --replay NUL is a device or a pipe, not a trace"},
        // Read whole before the run makes its folder.
        {{good, "--replay", good}, "good.toml:1: not a trace line: "},
        {{good, "--replay", dir + "\\absent.jsonl"}, "zarvok-sim: no trace at "},
        // A trace that is none: an empty file, or lines of nothing a replay plays.
        {{good, "--replay", dir + "\\empty.jsonl"},
         "empty.jsonl holds no engine calls, waits or strings: not a trace"},
        {{good, "--replay", dir + "\\notes.jsonl"}, "notes.jsonl holds no engine calls"},
    };
    std::vector<std::vector<std::string>> runs;
    for (const Case& c : cases) {
        runs.push_back(c.args);
        runs.back().insert(runs.back().end(),
                           {"--out", dir + "\\out" + std::to_string(runs.size())});
    }
    const std::vector<ProcessResult> results = RunSimEach(runs, 60000);
    CloseHandle(server);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].says);
        EXPECT_FALSE(results[i].timedOut);
        ExpectRefused(results[i], "", cases[i].says, runs[i].back());
    }
}

// A press without a key of its own presses the key that the plugin reads from the
// settings file, however the file is written: the plugin then toggles once.
TEST_F(SimCommandLine, APressWithoutAKeyPressesTheHotkeyThePluginReads) {
    const char* const texts[] = {
        "[main]\\r\\nstate=0\\r\\nkey=75\\r\\n",
        "\\uFEFF[main]\\r\\nkey=75\\r\\n", // a byte-order mark
        "[main]\\rkey=75\\r",              // lines ended by CR alone
        "[main]\\nkey=\\\"75\\\"\\n",      // a quoted value
        "[main]\\nkey=010\\n",             // a leading zero
        "[main]\\nkey=0x4B\\n",
        "[ Main ]\\n  KEY = 331 ; K, in the low byte\\n",
    };
    std::vector<std::vector<std::string>> runs;
    for (const char* text : texts) {
        const std::string file = dir + "\\press" + std::to_string(runs.size()) + ".toml";
        WriteFileBytes(file, std::string("duration = 1.5\n[settings]\ntext = \"") + text +
                                 "\"\n[[press]]\nat = 0.5\n");
        runs.push_back({file, "--out", dir + "\\press" + std::to_string(runs.size())});
    }
    const std::vector<ProcessResult> results = RunSimEach(runs);
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(results[i].exitCode, 0u) << results[i].err;
        if (results[i].exitCode != 0)
            continue;
        // Apart, so that a trace without either note cannot make them equal.
        int hotkey = -1, pressed = -2;
        for (const nlohmann::json& e : ReadJsonLines(runs[i][2] + "\\trace.jsonl")) {
            const std::string topic = e.value("topic", "");
            if (topic == "hotkey")
                hotkey = e["value"];
            else if (topic == "key" && pressed == -2)
                pressed = e["value"];
        }
        EXPECT_GT(hotkey, 0) << "the file names a hotkey";
        EXPECT_EQ(pressed, hotkey) << "the press presses the key the plugin polls";
        EXPECT_EQ(ReadJson(runs[i][2] + "\\account.json")["toggles"].size(), 1u);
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
    // The account names the pass, its calls and its budget, and lists nothing more.
    EXPECT_TRUE(Contains(r.out, "  1 of 65 passes differ from the budget or the rules:\r\n"
                                "    pass 61 at 1.017 s (in combat, window opens): 7,488 calls, "
                                "budget 7,489: the\r\n"
                                "      pass made 7488 game calls\r\n\r\nEngine\r\n"))
        << r.out;
    const nlohmann::json account = ReadJson(dir + "\\replayed\\account.json");
    EXPECT_EQ(account["budget"]["passes_different"], 1);
    const nlohmann::json& difference = account["budget"]["differences"][0];
    EXPECT_EQ(difference["pass"], 61);
    EXPECT_EQ(difference["calls"], 7488);
    EXPECT_EQ(difference["budget"], 7489);
}

} // namespace
