// The combat window's clock: when 45 seconds of real time since the start of a combat
// are over.
#include "behaviour/CombatWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CombatWindowTest, ExpiresOnlyPastFortyFiveSeconds) {
    const float nan = std::nanf("");
    struct Row {
        const char* name;
        float now, start;
        bool expired;
    };
    const Row rows[] = {
        {"exactly 45 s", 145.0f, 100.0f, false},
        {"the next float past 145", std::nextafterf(145.0f, 200.0f), 100.0f, true},
        {"a little under", 144.99f, 100.0f, false},
        // A gap of exactly 45.0000013 s is over in double, but 45 when rounded to float.
        {"difference formed in double", std::nextafterf(45.0f, 50.0f), 2.5e-6f, true},
        {"NaN now", nan, 100.0f, false},
        {"NaN start", 145.5f, nan, false},
        {"clock behind the start", 10.0f, 100.0f, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CombatWindowExpired(row.now, row.start), row.expired) << row.name;
}

} // namespace
