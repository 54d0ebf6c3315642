// zarvok-sim as a user meets it: bad scenario files and missing files get one clear
// message and exit code 2 and leave no report behind; a press presses the hotkey the
// plugin reads; --realtime paces the run. Replays are ReplayTest's.
#include "sim/input/Limits.h"
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// One row of the table below. The toml text is written to a file as it stands; line and column,
// counted from 1, are where the message must put the mistake. says is a part of that message, and
// mistake labels the row when a check fails.
struct BadInput {
    const char* mistake;
    std::string toml;
    int line, column; // 0: the mistake has no place in the file
    const char* says;
};

// [a.a.a...]: a table nested `levels` deep.
std::string Deep(int levels) {
    std::string text = "[a";
    // The first name is in the text already, so Deep(3) gives [a.a.a]. The name of level k stands
    // at column 2k, so column 65, which the table expects for Deep(44000), is the dot before the
    // 33rd name, one past the 32 levels allowed.
    for (int i = 1; i < levels; ++i)
        text += ".a";
    return text + "]\n";
}

std::string Crowd(int n, int count) {
    char text[160];
    // The first form ids lie 0x1000000 apart (0x100000, 0x1100000, 0x2100000), well over a
    // million. n must stay below 128, or the product no longer fits an int.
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
    // Exit 2, one message on stderr that names the place and says what, its lines within
    // the terminal's width but for a path alone on its line, nothing on stdout, and no
    // output folder at all.
    static void ExpectRefused(const ProcessResult& r, const std::string& where,
                              const std::string& says, const std::vector<std::string>& args) {
        const std::string out = args.back();
        EXPECT_EQ(r.exitCode, 2u) << r.out << r.err;
        std::string problem;
        const std::string message = OneMessage(r.err, args, problem);
        EXPECT_EQ(problem, "") << r.err;
        EXPECT_TRUE(Contains(message, where)) << "expected " << where << "\n got: " << r.err;
        EXPECT_TRUE(Contains(message, says)) << "expected " << says << "\n got: " << r.err;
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
        ExpectRefused(results[i], runs[i][0] + place + ": error: ", c.says, runs[i]);
    }
    // The same file without the mistake plays.
    WriteFileBytes(dir + "\\good.toml", Good);
    const ProcessResult r = RunSim({dir + "\\good.toml", "--out", dir + "\\out", "--no-trace"});
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(FileExists(dir + "\\out\\report.html"));
}

TEST_F(SimCommandLine, BadCommandLinesAndFilesGetOneMessage) {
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
    // A DLL cut short after its headers: a DLL to look at, but the loader refuses it.
    const std::string cut = dir + "\\cut\\Zarvok.asi", sim = WinPath(ZARVOK_SIM);
    const std::string plugin = ReadFileBytes(sim.substr(0, sim.rfind('\\') + 1) + "Zarvok.asi");
    CreateDirectoryA((dir + "\\cut").c_str(), nullptr);
    WriteFileBytes(cut, plugin.substr(0, 2048));
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{good, "--plugin", dir + "\\nowhere\\Zarvok.asi"}, "zarvok-sim: no plugin at "},
        {{good, "--plugin", good}, "good.toml is not a DLL"},
        // {out} stands for the row's output folder, whose game folder the plugin is copied to.
        {{good, "--plugin", cut},
         "zarvok-sim: cannot load the plugin {out}\\game\\plugins\\Zarvok.asi (error 193)"},
        // --thread-check loads the plugin at once, unlooked at: what is no DLL is refused
        // as the loader refuses it.
        {{"--thread-check", "--plugin", good},
         "zarvok-sim: cannot load the plugin " + good + " (error 193)"},
        {{good, "--engine", dir + "\\nowhere\\ScriptDragon.dll"}, "zarvok-sim: no engine at "},
        // What is in the way, named as typed, then the system's words (Wine's here) and code.
        {{dir + "\\absent.toml"},
         dir + "\\absent.toml: error: cannot open the scenario file: File not found. (error 2)"},
        {{dir + "\\nodir\\x.toml"},
         dir + "\\nodir\\x.toml: error: cannot open the scenario file: there is no folder " + dir +
             "\\nodir; Path not found. (error 3)"},
        {{good + "\\x.toml"},
         good + "\\x.toml: error: cannot open the scenario file: " + good +
             " is a file, where a folder must be; Path not found. (error 3)"},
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
    std::printf("[ WINDOWS  ] the system's words for an error: Wine's pass here; Windows words "
                "them otherwise (\"The system cannot find the file specified.\")\n");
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
        std::string says = cases[i].says;
        if (const size_t at = says.find("{out}"); at != says.npos)
            says.replace(at, 5, runs[i].back());
        ExpectRefused(results[i], "", says, runs[i]);
    }
}

// An output folder that a file stands in the way of is refused, naming what was typed
// and the file; the file stays as it was, and no folder is made.
TEST_F(SimCommandLine, AFileInTheWayOfTheOutputFolderIsNamed) {
    const std::string good = dir + "\\good.toml", file = dir + "\\a file";
    WriteFileBytes(good, Good);
    WriteFileBytes(file, "mine");
    const struct {
        std::string out, says;
    } cases[] = {
        {file, "zarvok-sim: --out " + file + " is a file, where the output folder must be"},
        {file + "\\run", "zarvok-sim: cannot make the output folder " + file + "\\run: " + file +
                             " is a file, where a folder must be; "},
    };
    std::vector<std::vector<std::string>> runs;
    for (const auto& c : cases)
        runs.push_back({good, "--out", c.out});
    const std::vector<ProcessResult> results = RunSimEach(runs);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].out);
        EXPECT_EQ(results[i].exitCode, 2u) << results[i].out;
        std::string problem;
        const std::string message = OneMessage(results[i].err, runs[i], problem);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(message.rfind(cases[i].says, 0), 0u) << results[i].err;
        // The system's code: the folder cannot be made where the file is.
        if (i == 1) {
            EXPECT_EQ(message.substr(message.size() - 11), "(error 183)");
        }
        EXPECT_EQ(ReadFileBytes(file), "mine");
    }
    EXPECT_EQ(ListFolder(Utf16(dir)).size(), 2u) << "only the scenario and the file";
}

// A run without a scenario writes its trace at the end, into the folder that --out
// named when the run began, and a failed write names that folder whole.
TEST_F(SimCommandLine, ARunWithoutAScenarioNamesTheFolderItBeganIn) {
    const ProcessResult r =
        RunProcess(WinPath(ZARVOK_SIM), {"--out", "absent\\run", "--passes", "3"}, dir, 60000);
    EXPECT_EQ(r.exitCode, 7u) << r.err;
    std::string problem;
    const std::string message = OneMessage(r.err, {dir}, problem);
    EXPECT_EQ(problem, "") << r.err;
    const std::string says = "zarvok-sim: cannot write " + dir + "\\absent\\run\\trace.jsonl: ";
    EXPECT_EQ(message.rfind(says, 0), 0u) << r.err;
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
    // Start-up and a busy machine can lengthen the time but not shorten it, so there is a lower
    // bound and no upper one. It lies a tenth of a second below the scenario's 1.5 s.
    EXPECT_GE(seconds, 1.4);
    const ProcessResult fast = RunSim({dir + "\\short.toml", "--out", dir + "\\fast"});
    EXPECT_EQ(fast.exitCode, 0u) << fast.err;
    EXPECT_TRUE(ReadFileBytes(dir + "\\paced\\trace.jsonl") ==
                ReadFileBytes(dir + "\\fast\\trace.jsonl"))
        << "pacing changes nothing the plugin sees";
}

} // namespace
