// An engine built with another compiler may call main on a stack aligned to 4 bytes
// only. The plugin must play the same game however its stack stands.
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using nlohmann::json;

json PlayDefault(const std::string& skew) {
    const std::string dir = MakeTempDir("skew" + skew);
    const ProcessResult r =
        RunSim({Scenario("default"), "--out", dir, "--no-trace", "--stack-skew", skew});
    EXPECT_EQ(r.exitCode, 0u) << "skew " << skew << "\n" << r.out << r.err;
    json account = ReadJson(dir + "\\account.json");
    RemoveTree(dir);
    return account;
}

TEST(StackSkew, MainOnAMisalignedStackPlaysTheSameGame) {
    const json aligned = PlayDefault("0");
    ASSERT_FALSE(aligned["boosts"].empty());
    for (const char* skew : {"4", "8", "12"}) {
        SCOPED_TRACE(testing::Message() << "main entered " << skew << " bytes off alignment");
        const json account = PlayDefault(skew);
        EXPECT_EQ(account["engine_errors"], 0);
        EXPECT_EQ(account["boosts"], aligned["boosts"]);
        EXPECT_EQ(account["notifications"], aligned["notifications"]);
    }
}

// The trace records addresses on the plugin's stack. Under Wine the main thread's stack
// lies after the process's parameters, so a larger environment moved it by 64 KiB steps;
// main starts at one fixed address all the same, and the trace stays byte for byte.
TEST(StackSkew, TheTraceDoesNotMoveWithTheEnvironment) {
    const auto play = [](const std::string& name) {
        const std::string dir = MakeTempDir(name);
        const ProcessResult r =
            RunSim({Scenario("default"), "--out", dir, "--passes", "700", "--no-report"});
        EXPECT_EQ(r.exitCode, 0u) << name << "\n" << r.out << r.err;
        const std::string trace = ReadFileBytes(dir + "\\trace.jsonl");
        RemoveTree(dir);
        return trace;
    };
    const std::string plain = play("env-plain");
    ASSERT_TRUE(Contains(plain, "\"text\":\"health\"")) << "the run reached no text argument";
    // Some 640 KB more of environment, inherited by the run.
    const std::wstring value(32000, L'x');
    for (int i = 0; i < 10; ++i)
        SetEnvironmentVariableW((L"ZARVOK_TEST_PADDING_" + std::to_wstring(i)).c_str(),
                                value.c_str());
    const std::string padded = play("env-padded");
    for (int i = 0; i < 10; ++i)
        SetEnvironmentVariableW((L"ZARVOK_TEST_PADDING_" + std::to_wstring(i)).c_str(), nullptr);
    EXPECT_TRUE(plain == padded) << "the trace changed with the environment's size";
}

} // namespace
