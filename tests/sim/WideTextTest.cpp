// zarvok-sim given names in any language, with an ANSI code page that cannot write them
// (1252 here: ctest runs this program in C.UTF-8, which gives Wine that code page and
// UTF-8 file names on the disk). A narrow command line would reach the program mapped:
// letters the code page lacks as '?', full-width letters and digits as their ASCII
// look-alikes. Each path given must name exactly its own file, be printed as it was
// given, and the plugin must keep its settings in a folder of such a name.
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

json ReadJsonAt(const std::string& path) {
    return json::parse(ReadFileBytes(Utf16(path)));
}

// Whether the code page writes the text with no letter lost or mapped to another.
bool AnsiWrites(const std::string& utf8) {
    const std::wstring wide = Utf16(utf8);
    BOOL usedDefault = FALSE;
    std::string narrow(wide.size() * 4, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        &narrow[0], static_cast<int>(narrow.size()), nullptr, &usedDefault);
    return !usedDefault;
}

const char* const Thieves = "\xE7\x9B\x97\xE8\xB3\x8A.toml"; // 盗賊.toml
const char* const FullWidthDefault =                         // ｄｅｆａｕｌｔ.toml
    "\xEF\xBD\x84\xEF\xBD\x85\xEF\xBD\x86\xEF\xBD\x81\xEF\xBD\x95\xEF\xBD\x8C\xEF\xBD\x94.toml";
const char* const FullWidthFive = "\xEF\xBC\x95"; // ５

// A run into each folder: the hotkey read, two presses toggled and saved.
const char* const TwoToggles = R"(duration = 2.5
[settings]
key = 75
state = 0
[[press]]
at = 0.5
[[press]]
at = 1.5
)";

struct Folder {
    const char* name;
    std::string out; // as given, relative to the run's folder
    char separator;  // the one the printed paths go on in
};

const Folder Folders[] = {
    // ゲーム記録\走行
    {"Japanese",
     "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\xE8\xA8\x98\xE9\x8C\xB2\\\xE8\xB5\xB0\xE8\xA1\x8C",
     '\\'},
    {"emoji", "mods \xF0\x9F\x8E\xAE/run", '/'}, // mods 🎮/run, as a shell passes it
};

class WideText : public testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempDir("sim-wide");
        // The scenario a best-fit mapping would play in place of the full-width name.
        WriteFileBytes(dir + "\\default.toml", "passes = 5\n");
        WriteFileBytes(Utf16(dir + "\\" + Thieves), TwoToggles);
    }
    void TearDown() override { RemoveTree(dir); }
    ProcessResult Run(const std::vector<std::string>& args) const {
        return RunProcess(WinPath(ZARVOK_SIM), args, dir);
    }
    std::vector<ProcessResult> RunEach(const std::vector<std::vector<std::string>>& runs) const {
        std::vector<ProcessRun> each;
        for (const std::vector<std::string>& args : runs)
            each.push_back({WinPath(ZARVOK_SIM), args, dir});
        return RunProcessEach(each);
    }
    std::string dir;
};

// Without these, a narrow command line would name these files correctly, and the
// runs below would prove nothing.
TEST_F(WideText, TheCodePageCannotWriteTheNames) {
    ASSERT_EQ(GetACP(), 1252u) << "ctest runs this program with LC_ALL=C.UTF-8";
    for (const std::string& name : {std::string(Thieves), std::string(FullWidthDefault),
                                    std::string(FullWidthFive), Folders[0].out, Folders[1].out})
        EXPECT_FALSE(AnsiWrites(name)) << name;
}

// Refused in one message, as given, and no folder: a name that does not exist is not
// another file's, and a full-width digit is not a digit.
TEST_F(WideText, NamesAndNumbersAreTakenAsWritten) {
    struct Case {
        std::vector<std::string> args;
        std::string says; // stderr, whole
    } cases[] = {
        {{FullWidthDefault, "--out", "a"},
         std::string(FullWidthDefault) +
             ": error: cannot open the scenario file: File not found. (error 2)"},
        {{Thieves, "--out", "b", "--passes", FullWidthFive},
         "zarvok-sim: --passes takes a whole number of passes, 1 to 1,000,000 (the limit of a "
         "run)"},
        {{Thieves, "--out", "c", "--plugin", "\xE7\x84\xA1\\Zarvok.asi"}, // 無\Zarvok.asi
         "zarvok-sim: no plugin at \xE7\x84\xA1\\Zarvok.asi"},
        {{Thieves, "--out", "d", "--replay", "\xE8\xA8\x98\xE9\x8C\xB2.jsonl"}, // 記録.jsonl
         "zarvok-sim: no trace at \xE8\xA8\x98\xE9\x8C\xB2.jsonl"},
    };
    std::vector<std::vector<std::string>> runs;
    for (const Case& c : cases)
        runs.push_back(c.args);
    const std::vector<ProcessResult> results = RunEach(runs);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].says);
        EXPECT_EQ(results[i].exitCode, 2u) << results[i].out << results[i].err;
        std::string problem;
        EXPECT_EQ(OneMessage(results[i].err, runs[i], problem), cases[i].says);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(results[i].out, "");
        EXPECT_FALSE(FileExists(dir + "\\" + cases[i].args[2])) << "no folder for bad input";
    }
    // An argument that is no Unicode text at all (a lone surrogate) cannot be taken as
    // written either.
    const ProcessResult lone =
        RunCommandLine(WinPath(ZARVOK_SIM), L"zarvok-sim.exe a\xD800.toml --out e", dir);
    EXPECT_EQ(lone.exitCode, 2u) << lone.out << lone.err;
    std::string problem;
    EXPECT_EQ(OneMessage(lone.err, {}, problem),
              "zarvok-sim: argument 1 cannot be taken as written: it is not Unicode text (a lone "
              "surrogate)");
    EXPECT_EQ(problem, "");
}

// The scenario plays under its own name, printed as given in the console, account.json
// and report.html; the plugin reads its hotkey in a folder of that name and saves both
// toggles there, and says so truly.
TEST_F(WideText, TheRunPlaysInFoldersOfAnyNameAndPrintsThemAsGiven) {
    std::vector<std::vector<std::string>> runs;
    for (const Folder& f : Folders)
        runs.push_back({Thieves, "--out", f.out});
    const std::vector<ProcessResult> results = RunEach(runs);
    for (size_t i = 0; i < std::size(Folders); ++i) {
        const Folder& f = Folders[i];
        SCOPED_TRACE(f.name);
        const ProcessResult& r = results[i];
        ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
        const auto in = [&](const char* name) { return f.out + f.separator + name; };
        EXPECT_TRUE(Contains(r.out, std::string("Zarvok simulator: ") + Thieves + "\r\n")) << r.out;
        for (const char* file : {"trace.jsonl", "account.json", "report.html"})
            EXPECT_TRUE(Contains(r.out, "\r\n  " + in(file) + "\r\n")) << in(file) << "\n" << r.out;

        const std::string run = dir + "\\" + f.out;
        const json account = ReadJsonAt(run + "\\account.json");
        EXPECT_EQ(account["scenario"]["file"], Thieves);
        // Written in UTF-8 as given, for a reader who opens the file: no \u escapes.
        EXPECT_TRUE(Contains(ReadFileBytes(Utf16(run + "\\account.json")),
                             "\"file\": \"" + std::string(Thieves) + "\""));
        EXPECT_EQ(account["files"]["trace"], in("trace.jsonl"));
        EXPECT_EQ(account["files"]["game_folder"], in("game"));
        const std::string report = ReadFileBytes(Utf16(run + "\\report.html"));
        EXPECT_TRUE(Contains(report, Thieves));
        EXPECT_TRUE(Contains(report, "game folder: " + in("game")));

        int hotkey = -1;
        for (const std::string& line : SplitLines(ReadFileBytes(Utf16(run + "\\trace.jsonl"))))
            if (Contains(line, "\"topic\":\"hotkey\""))
                hotkey = json::parse(line)["value"];
        EXPECT_EQ(hotkey, 75) << "the settings file's hotkey, as the engine read it";
        ASSERT_EQ(account["toggles"].size(), 2u) << "the plugin read its hotkey";
        int expected = 1;
        for (const json& toggle : account["toggles"]) {
            EXPECT_EQ(toggle["text"], toggle["expected_text"]) << "the message is true";
            EXPECT_EQ(toggle["state_after"], expected) << "the toggle was saved";
            expected = 0;
        }
        const std::string plugins = run + "\\game\\plugins";
        EXPECT_EQ(ListFolder(Utf16(plugins)),
                  (std::vector<std::wstring>{L"Zarvok.asi", L"Zarvok.ini"}))
            << "no temporary file left";
        const std::string ini = ReadFileBytes(Utf16(plugins + "\\Zarvok.ini"));
        EXPECT_TRUE(Contains(ini, "\r\nkey=75\r\n")) << "rewritten in place: " << ini;
    }
}

} // namespace
