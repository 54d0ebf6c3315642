// What a run shows and leaves behind: scenarios at the edges of what is accepted play
// and keep the report small, a long run shows where it stands, and a run cleans its
// folder of an earlier run's outputs.
#include "settings/Settings.h"
#include "sim/input/Limits.h"
#include "sim/input/Thousands.h"
#include "sim/report/ReportLimits.h"
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

class RunOutputs : public testing::Test {
  protected:
    void SetUp() override { dir = MakeTempDir("sim-outputs"); }
    void TearDown() override { RemoveTree(dir); }
    std::string dir;
};

// What a scenario may hold and still play: a NUL in its texts prints escaped and cuts
// nothing, and skills far off any axis keep the report small, clipped and marked.
TEST_F(RunOutputs, ExtremeButAcceptedScenariosPlay) {
    WriteFileBytes(
        dir + "\\texts.toml",
        "name = \"be\\u0000fore\"\ndescription = \"one\\u0000two\\nthree\"\npasses = 3\n");
    WriteFileBytes(dir + "\\skills.toml",
                   std::string("passes = 30\n") + Wolf +
                       "skills = { onehanded = 1e7, block = -1e30, marksman = 3.4e38 }\n");
    const std::vector<ProcessResult> r =
        RunSimEach({{dir + "\\texts.toml", "--out", dir + "\\texts"},
                    {dir + "\\skills.toml", "--out", dir + "\\skills", "--no-trace"}});
    ASSERT_EQ(r[0].exitCode, 0u) << r[0].err;
    EXPECT_TRUE(Contains(r[0].out, "Zarvok simulator: be\\x00fore\r\n  one\\x00two\\nthree\r\n"))
        << r[0].out;
    EXPECT_TRUE(Contains(r[0].out, "\nFiles\r\n")) << "the account is printed whole: " << r[0].out;
    EXPECT_EQ(ReadJson(dir + "\\texts\\account.json")["scenario"]["name"],
              std::string("be\0fore", 7));
    ASSERT_EQ(r[1].exitCode, 0u) << r[1].err;
    const std::string report = ReadFileBytes(dir + "\\skills\\report.html");
    EXPECT_LT(report.size(), 100000u);
    EXPECT_TRUE(Contains(report, "off the axis, drawn at its edge: onehanded 1e+07, block -1e+30, "
                                 "marksman 3.4e+38"))
        << report.size();
}

// The report stays a few MB for every scenario the limits accept: names and the
// description at their longest, a crowd of a million, 2,000 named actors, all wounded
// and in combat, so that every one of them is swept, listed, boosted and drawn.
TEST_F(RunOutputs, TheReportStaysSmallAtTheLimits) {
    const auto longest = [](char c) { return std::string(size_t(sim::limits::Name.value), c); };
    const std::string head =
        "name = \"" + longest('S') + "\"\ndescription = \"" + longest('D') + "\"\n";
    const std::string fight = "[[combat]]\nstart = 0\n";
    WriteFileBytes(dir + "\\million.toml",
                   head + "passes = 120\n" + fight + "[[crowd]]\nname = \"" + longest('c') +
                       "\"\ncount = " + std::to_string(int(sim::limits::Actors.value)) +
                       "\nform_id = 0x100000\ncenter = [0, 0]\nradius = 60000\nhealth = [0.1, "
                       "1.0]\n");
    std::string named = head + "passes = 600\n" + fight;
    for (int i = 0; i < 2000; ++i) {
        char actor[200];
        std::snprintf(actor, sizeof actor,
                      "\"\nform_id = %d\nposition = [%d, %d]\nhealth = [[0, 1.0], [%.2f, 0.%d]]\n",
                      0x1000 + i, 100 + (i % 17) * 100, (i % 29) * 50 - 700, 0.05 + (i % 50) / 10.0,
                      1 + i % 8);
        named +=
            "[[actor]]\nname = \"" + std::to_string(10000 + i) + longest('n').substr(5) + actor;
    }
    WriteFileBytes(dir + "\\named.toml", named);
    const char* const runs[] = {"million", "named"};
    int notesDue = 0;
    const std::vector<ProcessResult> r =
        RunSimEach({{dir + "\\million.toml", "--out", dir + "\\million", "--no-trace"},
                    {dir + "\\named.toml", "--out", dir + "\\named", "--no-trace"}});
    for (size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE(runs[i]);
        ASSERT_EQ(r[i].exitCode, 0u) << r[i].err;
        const std::string out = dir + "\\" + runs[i];
        const std::string report = ReadFileBytes(out + "\\report.html");
        EXPECT_LT(report.size(), 6u << 20);
        const nlohmann::json account = ReadJson(out + "\\account.json");
        EXPECT_GT(account["boosts"].size(), 10u) << "the wounded are boosted";
        // The rows past the tables' first 1,000, as account.json counts them, and a note
        // of them only where there are some.
        const auto past = [](const nlohmann::json& rows, uint64_t leftOut) {
            return leftOut + rows.size() - std::min<uint64_t>(rows.size(), 1000);
        };
        const struct {
            uint64_t later;
            std::string note;
        } notes[] = {
            {past(account["actors"], account["actors_left_out"]["count"]),
             " more actors are counted in account.json, not listed here.</p>"},
            {past(account["boosts"], account["boosts_not_listed"]),
             " later boosts are counted but not listed.</p>"},
        };
        std::printf("%s: %llu actors and %llu boosts past the tables' first 1,000 rows\n", runs[i],
                    static_cast<unsigned long long>(notes[0].later),
                    static_cast<unsigned long long>(notes[1].later));
        for (const auto& n : notes) {
            SCOPED_TRACE(n.note);
            if (n.later > 0) {
                ++notesDue;
                EXPECT_TRUE(
                    Contains(report, "<p class=\"sub\">" + sim::Thousands(n.later) + n.note));
            } else {
                EXPECT_FALSE(Contains(report, n.note));
            }
        }
    }
    EXPECT_GT(notesDue, 0) << "no table of these runs goes past its first 1,000 rows";
}

// An actor boosted more often than a panel draws: four fights, each with its window of
// sweeping, and a health that moves every tenth of a second. Its panel draws every
// stride-th boost and the last, in its markers, lines and skills' steps, and titled
// skill points at the start and after every stride-th of the first boosts it may.
TEST_F(RunOutputs, AnActorBoostedHundredsOfTimesIsDrawnInPart) {
    std::string toml = "duration = 200\n[settings]\nkey = 75\n";
    for (int start : {0, 50, 100, 150})
        toml += "[[combat]]\nstart = " + std::to_string(start) +
                "\nend = " + std::to_string(start + 46) + "\n";
    toml += "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\nposition = [900, 300, 0]\nhealth = [";
    for (int i = 0; i < 2000; ++i)
        toml += (i > 0 ? ", [" : "[") + std::to_string(i / 10.0) + ", 0.1" + std::to_string(i % 9) +
                "]";
    WriteFileBytes(dir + "\\many.toml", toml + "]\n");
    const ProcessResult r = RunSim({dir + "\\many.toml", "--out", dir + "\\many", "--no-trace"});
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    const size_t boosts = ReadJson(dir + "\\many\\account.json")["boosts"].size();
    ASSERT_GT(boosts, sim::PanelMost) << "the wolf is boosted more often than a panel draws";
    // Of n marks, every stride-th from the first, and the last.
    const auto drawn = [](size_t n, size_t most) {
        const size_t stride = (n + most - 1) / most;
        return (n - 1) / stride + 1 + ((n - 1) % stride != 0 ? 1 : 0);
    };
    const size_t marks = drawn(boosts, sim::PanelMost);
    const std::string report = ReadFileBytes(dir + "\\many\\report.html");
    const auto count = [&report](const std::string& what) {
        size_t n = 0;
        for (size_t at = report.find(what); at != std::string::npos; at = report.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<circle class=\"boost\""), marks);
    EXPECT_EQ(count("<line class=\"boost\""), marks);
    EXPECT_EQ(count("<circle class=\"skill-point\""),
              11 * (1 + drawn(boosts, sim::SkillPointsMost)));
    // Each skill's line: from the start, two points at each boost drawn, on to the end.
    const size_t skillPath = report.find("<path class=\"skill\" d=\"");
    ASSERT_NE(skillPath, std::string::npos);
    const std::string d = report.substr(skillPath, report.find('"', skillPath + 26) - skillPath);
    size_t steps = 0;
    for (size_t at = d.find(" L"); at != std::string::npos; at = d.find(" L", at + 1))
        ++steps;
    EXPECT_EQ(steps, 2 * marks + 1);
}

// The timeline's time axis of a run of 16,800 s (a frame a second): a tick every
// 1,200 s, the largest step with no more than 14 of them, from 0 to the end.
TEST_F(RunOutputs, ALongRunsTimeAxisTicksEvery1200Seconds) {
    WriteFileBytes(dir + "\\long.toml", "duration = 16800\nframe_ms = 1000\n");
    const ProcessResult r = RunSim({dir + "\\long.toml", "--out", dir + "\\long", "--no-trace"});
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    const std::string report = ReadFileBytes(dir + "\\long\\report.html");
    const size_t axis = report.find("<g class=\"time-axis\"");
    ASSERT_NE(axis, std::string::npos);
    std::string ticks, expected;
    const std::string g = report.substr(axis, report.find("</g>", axis) - axis);
    const std::regex tick(">([0-9]+) s</text>");
    for (std::sregex_iterator it(g.begin(), g.end(), tick), end; it != end; ++it)
        ticks += (*it)[1].str() + " ";
    for (int t = 0; t <= 16800; t += 1200)
        expected += std::to_string(t) + " ";
    EXPECT_EQ(ticks, expected);
}

// The printed account fits a terminal of 80 columns, and a path longer than the line
// stands alone on its line, whole, spaces and all: the scenario's, which the account
// names when the scenario has no name, and each file of the output folder.
TEST_F(RunOutputs, APathLongerThanTheLineStandsAloneAndWhole) {
    const std::string folder =
        dir + "\\a folder whose name alone runs past the eighty columns of a terminal";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string file = folder + "\\no name.toml", out = folder + "\\out of this run";
    WriteFileBytes(file, std::string("duration = 3\n[[combat]]\nstart = 1\n") + Wolf);
    const ProcessResult r = RunSim({file, "--out", out, "--no-trace"});
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    std::vector<std::string> paths = OutputFiles(out);
    paths.push_back(file);
    for (const std::string& line : TooWide(r.out, TerminalColumns, paths))
        ADD_FAILURE() << "wider than the terminal: " << line;
    EXPECT_TRUE(Contains(r.out, "Zarvok simulator:\r\n  " + file + "\r\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\r\n  " + out + "\\account.json\r\n")) << r.out;
    EXPECT_GT(file.size(), TerminalColumns);
}

// A long run shows on stderr where it stands, a line each interval into a pipe, within
// 80 columns; the test sets the interval short (ZARVOK_SIM_PROGRESS_MS) instead of
// waiting ten seconds. Each line's pass, simulated time and share are the run's own at
// the end of that pass, as the trace has them. A run of 3,000 passes in a day counts
// toward its passes, the end it reaches first; one of 60 s in frames of 10 ms (6,000
// passes) and 3,000 passes toward its time, where combat's waits bring it first.
// --quiet silences it, and nothing of it reaches the account on stdout.
TEST_F(RunOutputs, ALongRunShowsWhereItStandsUnlessQuiet) {
    const std::string byPasses = dir + "\\passes.toml", byTime = dir + "\\time.toml";
    WriteFileBytes(byPasses,
                   std::string("passes = 3000\nduration = 86400\n[[combat]]\nstart = 0\n") + Wolf +
                       "health = 0.3\n");
    WriteFileBytes(
        byTime,
        std::string("passes = 3000\nduration = 60\nframe_ms = 10\n[[combat]]\nstart = 0\n") + Wolf +
            "health = 0.3\n");
    SetEnvironmentVariableA("ZARVOK_SIM_PROGRESS_MS", "1");
    const std::vector<ProcessResult> r =
        RunSimEach({{byPasses, "--out", dir + "\\passes"},
                    {byTime, "--out", dir + "\\time"},
                    {byPasses, "--out", dir + "\\quiet", "--no-trace", "--quiet"}});
    SetEnvironmentVariableA("ZARVOK_SIM_PROGRESS_MS", nullptr);
    for (const ProcessResult& run : r)
        ASSERT_EQ(run.exitCode, 0u) << run.err;
    // Into a pipe a line leaves out "at this pace" where it would pass 80 columns.
    const std::string left = "; ([0-9]+)% done, [0-9]+ (s|min [0-9]{2} s) left( at this pace)?";
    const struct {
        const ProcessResult& run;
        const char* out;
        std::regex line;
    } shown[] = {
        {r[0], "passes",
         std::regex("zarvok-sim: pass ([0-9,]+) of 3,000, ([0-9.]+) s simulated" + left)},
        {r[1], "time",
         std::regex("zarvok-sim: pass ([0-9,]+), ([0-9.]+) s simulated of 60.000 s" + left)},
    };
    for (const auto& s : shown) {
        // The simulated time at the end of each pass: that of the next pass's first line,
        // and the account's end for the last.
        const std::string out = dir + "\\" + s.out;
        std::vector<double> endOfPass;
        for (const nlohmann::json& line : ReadJsonLines(out + "\\trace.jsonl"))
            if (line.contains("pass") && line["pass"].get<size_t>() >= endOfPass.size())
                endOfPass.resize(line["pass"].get<size_t>() + 1, line["t"].get<double>());
        endOfPass.push_back(ReadJson(out + "\\account.json")["seconds"].get<double>() * 1000);
        const std::vector<std::string> lines = SplitLines(s.run.err);
        EXPECT_GE(lines.size(), 3u) << s.run.err;
        for (const std::string& line : lines) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, s.line)) << line;
            EXPECT_LE(line.size(), TerminalColumns) << line;
            if (!m[5].matched) {
                EXPECT_GT(line.size() + std::strlen(" at this pace"), TerminalColumns) << line;
            }
            const size_t pass = std::stoul(std::regex_replace(m[1].str(), std::regex(","), ""));
            ASSERT_LT(pass, endOfPass.size()) << line;
            const double seconds = endOfPass[pass] / 1000;
            char simulated[32];
            std::snprintf(simulated, sizeof simulated, "%.3f", seconds);
            EXPECT_EQ(m[2].str(), simulated) << line;
            const bool byPasses = std::string(s.out) == "passes";
            const double done = byPasses ? pass / 3000.0 : seconds / 60;
            EXPECT_EQ(std::stoi(m[3].str()), static_cast<int>(done * 100)) << line;
            EXPECT_GE(done, byPasses ? seconds / 86400 : pass / 3000.0)
                << "counts toward the end that comes first: " << line;
        }
    }
    EXPECT_EQ(r[2].err, "") << "--quiet";
    for (const ProcessResult& run : r) {
        // The path follows on the same line or, when it is too long for it, on the next:
        // Wine 10's temporary folder is 15 characters longer than Wine 8's.
        EXPECT_TRUE(Contains(run.out, "Zarvok simulator:")) << run.out;
        EXPECT_FALSE(Contains(run.out, "zarvok-sim: pass")) << "progress stays off stdout";
    }
}

// A run into a folder that holds an earlier run removes that run's outputs, also those
// it does not write again, so that none passes for its own; everything else stays.
TEST_F(RunOutputs, ARunRemovesAnEarlierRunsOutputsAndNothingElse) {
    const std::string file = dir + "\\good.toml", out = dir + "\\out";
    WriteFileBytes(file, std::string(Good) + "[settings]\nkey = 75\n");
    ASSERT_EQ(RunSim({file, "--out", out}).exitCode, 0u);
    const std::string plugins = out + "\\game\\plugins";
    for (const std::string& mine : {out + "\\trace.jsonl", out + "\\account.json",
                                    out + "\\report.html", out + "\\memory.csv"})
        ASSERT_TRUE(FileExists(mine)) << mine;
    // A stranger's files, and temporary files that the plugin's writer left in a crash.
    const std::vector<std::string> strangers = {out + "\\notes.txt", out + "\\trace.jsonl.old",
                                                out + "\\game\\saves.txt", plugins + "\\mine.ini"};
    for (const std::string& stranger : strangers)
        WriteFileBytes(stranger, "keep me");
    // The first and the last of the writer's own names, and an older build's.
    const std::string stem = plugins + "\\" + TemporaryFileStem;
    const std::vector<std::string> leftovers = {plugins + "\\Zarvok.ini.tmp", stem + "00",
                                                stem + std::to_string(TemporaryFileNames - 1)};
    for (const std::string& leftover : leftovers) {
        WriteFileBytes(leftover, "[main]\r\nstate=1\r\n");
        SetFileAttributesA(leftover.c_str(), FILE_ATTRIBUTE_READONLY);
    }

    const ProcessResult again = RunSim({file, "--out", out, "--no-trace", "--no-report"});
    ASSERT_EQ(again.exitCode, 0u) << again.err;
    for (const char* gone : {"\\trace.jsonl", "\\account.json", "\\report.html"})
        EXPECT_FALSE(FileExists(out + gone)) << gone;
    for (const std::string& leftover : leftovers)
        EXPECT_FALSE(FileExists(leftover)) << leftover;
    EXPECT_TRUE(FileExists(out + "\\memory.csv")) << "written again";
    for (const std::string& stranger : strangers)
        EXPECT_EQ(ReadFileBytes(stranger), "keep me") << stranger;

    // An output it cannot remove is named in one message, and the run does not begin.
    WriteFileBytes(out + "\\account.json", "{}");
    const HANDLE held = CreateFileA((out + "\\account.json").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ProcessResult refused = RunSim({file, "--out", out});
    CloseHandle(held);
    EXPECT_EQ(refused.exitCode, 2u) << refused.out;
    // The system's words for the error, which Wine and Windows put differently.
    std::string problem;
    const std::string message = OneMessage(refused.err, {out + "\\account.json"}, problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(
        message.rfind("zarvok-sim: cannot remove " + out + "\\account.json of an earlier run: ", 0),
        0u)
        << refused.err;
    EXPECT_EQ(message.substr(message.size() - 11), " (error 32)") << refused.err;
    EXPECT_EQ(refused.out, "");
}

} // namespace
