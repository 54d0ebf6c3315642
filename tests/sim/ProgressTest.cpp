// The progress line, in-process: it counts toward the end that comes first at the run's
// rate (its passes or its duration, never the one that will not be reached), and it
// fits the columns it is given, keeping the most of itself that does.
#include "sim/run/Progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using Stand = sim::Progress::Stand;
constexpr double NoEnd = std::numeric_limits<double>::infinity();
constexpr uint64_t NoPasses = UINT64_MAX;

struct Case {
    const char* what;
    Stand stand;
    double wallSeconds;
    const char* line;
};

// The whole line, in 200 columns.
const Case Whole[] = {
    // 400,000 passes or a day, whichever first: at 60 passes a second the passes end it.
    {"both ends, the passes first",
     {100000, 400000, 1666666.7, 86400000},
     30,
     "zarvok-sim: pass 100,000 of 400,000, 1666.667 s simulated; 25% done, 1 min 30 s left at "
     "this pace"},
    {"both ends, the time first",
     {18921, 400000, 11347600, 86400000},
     7,
     "zarvok-sim: pass 18,921, 11347.600 s simulated of 86400.000 s; 13% done, 46 s left at "
     "this pace"},
    {"the duration alone",
     {18921, NoPasses, 11347600, 86400000},
     7,
     "zarvok-sim: pass 18,921, 11347.600 s simulated of 86400.000 s; 13% done, 46 s left at "
     "this pace"},
    {"--passes alone",
     {1500, 3000, 25000, NoEnd},
     10,
     "zarvok-sim: pass 1,500 of 3,000, 25.000 s simulated; 50% done, 10 s left at this pace"},
    {"nothing done yet",
     {0, 3000, 0, NoEnd},
     3,
     "zarvok-sim: pass 0 of 3,000, 0.000 s simulated; 0% done"},
    {"done",
     {3000, 3000, 50000, NoEnd},
     12,
     "zarvok-sim: pass 3,000 of 3,000, 50.000 s simulated; 100% done, 0 s left at this pace"},
};

TEST(ProgressLine, CountsTowardTheEndThatComesFirst) {
    for (const Case& c : Whole)
        EXPECT_EQ(sim::Progress::Line(c.stand, c.wallSeconds, 200), c.line) << c.what;
}

// Narrower: the pace goes first, then what the run does not count toward, then the
// program's name, then where it stands.
TEST(ProgressLine, KeepsTheMostOfItselfThatFitsItsColumns) {
    const Stand byPasses{1500, 3000, 25000, NoEnd}, byTime{18921, NoPasses, 11347600, 86400000};
    const struct {
        const Stand& stand;
        double wallSeconds;
        size_t columns;
        const char* line;
    } cases[] = {
        {byPasses, 10, 80,
         "zarvok-sim: pass 1,500 of 3,000, 25.000 s simulated; 50% done, 10 s left"},
        {byTime, 7, 80, "zarvok-sim: 11347.600 s simulated of 86400.000 s; 13% done, 46 s left"},
        {byPasses, 10, 60, "zarvok-sim: pass 1,500 of 3,000; 50% done, 10 s left"},
        {byPasses, 10, 40, "pass 1,500 of 3,000; 50% done, 10 s left"},
        {byPasses, 10, 39, "50% done, 10 s left"},
        {byPasses, 10, 5, "50%"},
        {byPasses, 10, 2, ""},
    };
    for (const auto& c : cases) {
        const std::string line = sim::Progress::Line(c.stand, c.wallSeconds, c.columns);
        EXPECT_EQ(line, c.line) << c.columns << " columns";
        EXPECT_LE(line.size(), c.columns);
    }
}

} // namespace
