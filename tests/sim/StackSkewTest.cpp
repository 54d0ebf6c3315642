// An engine built with another compiler may call main on a stack aligned to 4 bytes
// only. The plugin must play the same game however its stack stands.
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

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

} // namespace
