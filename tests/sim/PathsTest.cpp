// Paths taken as written or refused. The parts of a path that Win32 would take for
// another file or folder, as the platform's own path rules say, were found by probing
// them part by part, inside a path and at its end: each is a row here. zarvok-sim refuses
// an --out, scenario, plugin, engine or replay path with such a part in one message, exit 2,
// and touches nothing, where it wrote into the folder Windows took instead ("--out res."
// wrote into res, and the account named res./...). A seeded fuzz of --out paths holds
// the promise: the folder made is the one named, or none.
#include "sim/input/FilePath.h"
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct Row {
    const char* path;
    const char* says;                // "" when the path is taken as written
    const char* onWindows = nullptr; // where Windows is known to differ from Wine
};

// Seen under Wine 8; Windows' rules take the same parts for others, if not always for the
// same others (its "..." is a name, Wine's a step up).
const Row Rewritten[] = {
    {"res.", "Windows would take \"res.\" in it as \"res\""},
    {"res ", "Windows would take \"res \" in it as \"res\""},
    {"res. .", "Windows would take \"res. .\" in it as \"res. \""},
    {"res..", "Windows would take \"res..\" in it as \"res.\""},
    {"a\\res.\\b.toml", "Windows would take \"res.\" in it as \"res\""},
    {"a/res /b.toml", "Windows would take \"res \" in it as \"res\""},
    {"a\\...\\b", "Windows would take \"...\" in it as \"..\"",
     "\"...\" is a name inside a path, so the row's text differs or the part passes"},
    {"nul", "Windows would take \"nul\" in it as the device \\\\.\\nul"},
    {"out\\NUL.txt", "Windows would take \"NUL.txt\" in it as the device \\\\.\\NUL"},
    {"nul .txt", "as the device \\\\.\\nul"},
    {"con", "as the device \\\\.\\con"},
    {"aux\\x", "as the device \\\\.\\aux"},
    {"prn.log", "as the device \\\\.\\prn"},
    {"com1", "as the device \\\\.\\com1"},
    {"lpt9.txt", "as the device \\\\.\\lpt9"},
    {"conin$", "as the device \\\\.\\conin$"},
    {"CONOUT$", "as the device \\\\.\\CONOUT$"},
    {"nul:", "Windows would take \"nul:\" in it as a stream of \"nul\""},
    // Under Wine a folder with a colon in its name; on Windows the stream x of res.
    {"res:x", "Windows would take \"res:x\" in it as a stream of \"res\""},
    {"C:\\out\\res.", "Windows would take \"res.\" in it as \"res\""},
    {"\\\\server\\share\\res.", "Windows would take \"res.\" in it as \"res\""},
};

const Row Kept[] = {
    {"res", ""},
    {".res", ""},
    {"res.d", ""},
    {" res", ""},
    {"a\\.\\b", ""},
    {"..\\b", ""},
    {"a//b/", ""},
    {"com0", ""},
    {"com10", ""},
    {"nulx", ""},
    {"clock$", ""},
    {"C:res", ""},
    {"C:\\out", ""},
    {"\\\\server\\share\\res", ""},
    {"\\\\.\\pipe\\zarvok", ""},
    // Taken literally by Win32, whatever its parts.
    {"\\\\?\\C:\\res.", ""},
    {"\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0", ""},     // ゲーム
    {"res\xe3\x80\x80", ""},                          // an ideographic space at the end
    {"\xef\xbd\x8e\xef\xbd\x95\xef\xbd\x8c.txt", ""}, // ｎｕｌ.txt, in full-width letters
};

TEST(PathRules, APartThatWin32RewritesIsNamed) {
    for (const Row& row : Rewritten) {
        SCOPED_TRACE(row.path);
        if (row.onWindows != nullptr)
            std::printf("[ WINDOWS  ] %s: passes under Wine; on Windows %s\n", row.path,
                        row.onWindows);
        const std::string says = sim::RewrittenPart(row.path);
        EXPECT_NE(says.find(row.says), std::string::npos) << says;
    }
}

TEST(PathRules, APathTakenAsWrittenPasses) {
    for (const Row& row : Kept)
        EXPECT_EQ(sim::RewrittenPart(row.path), "") << row.path;
}

class Paths : public testing::Test {
  protected:
    void SetUp() override { dir = MakeTempDir("sim-paths"); }
    void TearDown() override { RemoveTree(dir); }
    std::string dir;
};

// Every file and folder under the folder, by its name as listed, for a comparison.
std::vector<std::wstring> Tree(const std::wstring& dir, const std::wstring& prefix = L"") {
    std::vector<std::wstring> all;
    for (const std::wstring& name : ListFolder(dir)) {
        all.push_back(prefix + name);
        for (const std::wstring& below : Tree(dir + L"\\" + name, prefix + name + L"\\"))
            all.push_back(below);
    }
    return all;
}

// Each path names, through a part that Win32 rewrites, the folder res that holds what a
// run would find or write: a scenario, a plugin, an engine and a trace. None is followed.
TEST_F(Paths, APathWin32WouldRewriteIsRefusedAndNothingIsTouched) {
    const std::string res = dir + "\\res", bin = WinPath(ZARVOK_SIM);
    const std::string binDir = bin.substr(0, bin.find_last_of('\\'));
    CreateDirectoryA(res.c_str(), nullptr);
    WriteFileBytes(res + "\\good.toml", Good);
    WriteFileBytes(res + "\\Zarvok.asi", ReadFileBytes(binDir + "\\Zarvok.asi"));
    WriteFileBytes(res + "\\ScriptDragon.dll",
                   ReadFileBytes(binDir + "\\engine-full\\ScriptDragon.dll"));
    WriteFileBytes(res + "\\trace.jsonl", "{\"kind\":\"wait\",\"ms\":0}\n");
    const std::string good = res + "\\good.toml", out = dir + "\\out";
    const std::string takes = ": Windows would take \"";
    const struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{good, "--out", dir + "\\res."},
         "zarvok-sim: --out " + dir + "\\res." + takes + "res.\" in it as \"res\""},
        {{good, "--out", dir + "\\res "},
         "zarvok-sim: --out " + dir + "\\res " + takes + "res \" in it as \"res\""},
        {{good, "--out", dir + "\\res.\\run"}, takes + "res.\" in it as \"res\""},
        {{good, "--out", dir + "\\con.txt"}, takes + "con.txt\" in it as the device \\\\.\\con"},
        {{good, "--out", dir + "\\res:run"}, takes + "res:run\" in it as a stream of \"res\""},
        {{dir + "\\res.\\good.toml", "--out", out},
         dir + "\\res.\\good.toml: error: Windows would take \"res.\" in it as \"res\""},
        {{dir + "\\res \\good.toml", "--out", out}, "good.toml: error: Windows would take"},
        {{good, "--out", out, "--plugin", dir + "\\res.\\Zarvok.asi"},
         "zarvok-sim: --plugin " + dir + "\\res.\\Zarvok.asi" + takes},
        {{good, "--out", out, "--engine", dir + "\\res \\ScriptDragon.dll"},
         "zarvok-sim: --engine " + dir + "\\res \\ScriptDragon.dll" + takes},
        {{good, "--out", out, "--replay", res + "\\trace.jsonl."},
         "zarvok-sim: --replay " + res + "\\trace.jsonl." + takes + "trace.jsonl.\""},
    };
    const std::vector<std::wstring> before = Tree(Utf16(dir));
    std::vector<std::vector<std::string>> runs;
    for (const Case& c : cases)
        runs.push_back(c.args);
    const std::vector<ProcessResult> results = RunSimEach(runs, 60000);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].says);
        EXPECT_EQ(results[i].exitCode, 2u) << results[i].err;
        std::string problem;
        const std::vector<std::string> lines = {OneMessage(results[i].err, runs[i], problem)};
        ASSERT_EQ(problem, "") << results[i].err;
        EXPECT_TRUE(Contains(lines[0], cases[i].says)) << lines[0];
        EXPECT_EQ(results[i].out, "");
    }
    EXPECT_TRUE(Tree(Utf16(dir)) == before) << "a refused run touched a file or made a folder";
}

// What the parts of a path are made of: names, dots, blanks, devices, a colon, letters
// outside ASCII.
const char* const Pieces[] = {"a",    "b", "res", ".", " ",  "nul",          "com1",    "con",
                              ".txt", ":", "~",   "-", "..", "\xe3\x82\xb2", "\xc3\xa9"};

// A path of one to three parts, each of one to three pieces; none is only a step ("."
// or ".."), so that every part is a folder of its own.
std::vector<std::string> SomeParts(std::mt19937_64& random) {
    std::vector<std::string> parts(1 + random() % 3);
    for (std::string& part : parts)
        while (part.empty() || part == "." || part == "..") {
            part.clear();
            for (size_t pieces = 1 + random() % 3; pieces > 0; --pieces)
                part += Pieces[random() % std::size(Pieces)];
        }
    return parts;
}

// Seeded and bounded, each path under a folder of its own. A run that plays made the
// folders named, exactly as named, and nothing else beside them; a refused one said so in
// one message and made nothing.
TEST_F(Paths, AnOutputFolderIsTheOneNamedOrNone) {
    std::mt19937_64 random(0x5EED0006);
    std::vector<std::vector<std::string>> given, runs;
    WriteFileBytes(dir + "\\good.toml", Good);
    for (int i = 0; i < 40; ++i) {
        const std::string home = dir + "\\p" + std::to_string(i);
        CreateDirectoryA(home.c_str(), nullptr);
        given.push_back(SomeParts(random));
        std::string path = home;
        for (const std::string& part : given.back())
            path += (random() % 2 ? "\\" : "/") + part;
        runs.push_back({dir + "\\good.toml", "--out", path, "--passes", "2", "--no-report"});
    }
    const std::vector<ProcessResult> results = RunSimEach(runs, 60000);
    int played = 0;
    for (size_t i = 0; i < given.size(); ++i) {
        SCOPED_TRACE("--out " + runs[i][2]);
        const ProcessResult& r = results[i];
        std::wstring at = Utf16(dir + "\\p" + std::to_string(i));
        if (r.exitCode == 2) {
            std::string problem;
            OneMessage(r.err, runs[i], problem);
            EXPECT_EQ(problem, "") << r.err;
            EXPECT_TRUE(ListFolder(at).empty()) << "refused, but a folder was made";
            continue;
        }
        ASSERT_EQ(r.exitCode, 0u) << r.err;
        ++played;
        for (const std::string& part : given[i]) {
            const std::vector<std::wstring> there = ListFolder(at);
            EXPECT_EQ(there, std::vector<std::wstring>{Utf16(part)})
                << "the folder made is not the one named \"" << part << "\"";
            at += L"\\" + Utf16(part);
        }
        EXPECT_TRUE(FileExists(at + L"\\memory.csv"));
    }
    std::printf("%zu --out paths, %d played, %zu refused\n", given.size(), played,
                given.size() - played);
}

} // namespace
