// A long run: 12,000 passes with five fights, toggles, a held key and hand edits of the
// settings file. No host string may be live at any wait (the engine checks every wait
// and counts an error), no other engine error may occur, every pass keeps its call
// budget, and the process's private memory stays flat once warmed up (sampled every pass).
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t WarmUpPasses = 2000;
constexpr uint64_t AllowedGrowth = 256 * 1024;

TEST(Soak, TwelveThousandPassesStayCleanAndFlat) {
    const std::string dir = MakeTempDir("sim-soak");
    const ProcessResult r =
        RunSim({WinPath(std::string(ZARVOK_TEST_SCENARIOS) + "/soak.toml"), "--out", dir,
                "--no-trace", "--memory-every", "1", "--warm-up", std::to_string(WarmUpPasses)});
    ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
    const nlohmann::json account = ReadJson(dir + "\\account.json");

    EXPECT_GE(account["passes"].get<uint64_t>(), 10000u);
    EXPECT_EQ(account["engine_errors"], 0) << account["errors"].dump();
    EXPECT_EQ(account["budget"]["passes_different"], 0) << account["budget"]["differences"].dump(1);
    EXPECT_EQ(account["skills_against_rule"], 0);
    // What the run went through.
    EXPECT_GE(account["toggles"].size(), 6u);
    EXPECT_GE(account["edits"].size(), 8u);
    EXPECT_GE(account["boosts"].size(), 3u);
    EXPECT_EQ(account["combat"].size(), 5u);
    EXPECT_FALSE(account["stray_settings_file"].get<bool>());

    // Memory is sampled every pass; after the warm-up it may grow no more than a little.
    std::ifstream csv(dir + "\\memory.csv");
    std::string line;
    std::getline(csv, line);
    uint64_t samples = 0, first = 0, highest = 0, lastPass = 0;
    while (std::getline(csv, line)) {
        unsigned long long pass = 0, bytes = 0;
        double seconds = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%llu,%lf,%llu", &pass, &seconds, &bytes), 3) << line;
        ++samples;
        lastPass = pass;
        if (pass < WarmUpPasses)
            continue;
        if (first == 0)
            first = bytes;
        highest = std::max<uint64_t>(highest, bytes);
    }
    EXPECT_GE(samples, 10000u);
    EXPECT_EQ(lastPass, account["passes"].get<uint64_t>());
    ASSERT_GT(first, 0u);
    EXPECT_LE(highest - first, AllowedGrowth)
        << "private bytes grew from " << first << " to " << highest << " after the warm-up";
    csv.close(); // an open file cannot be removed
    RemoveTree(dir);
}

} // namespace
