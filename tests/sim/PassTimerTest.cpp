// The run's timing (--bench, --realtime) with the clock in the test's hands: this
// program's imports of QueryPerformanceCounter and Sleep, which sim/run's wall clock
// calls through, point at a clock that moves only when the test moves it or a sleep
// passes. Each figure of the bench line is then known to the digit.
#include "sim/run/PassTimer.h"

#include "tests/support/ImportPatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <windows.h>

#include <vector>

namespace {

using nlohmann::json;

decltype(&QueryPerformanceCounter) RealQueryPerformanceCounter = nullptr;
decltype(&Sleep) RealSleep = nullptr;

bool Held = false; // the test's clock, else the real one
double Now = 0;    // the test's clock, in seconds
std::vector<DWORD> Slept;

BOOL WINAPI TestQueryPerformanceCounter(LARGE_INTEGER* counter) {
    if (!Held)
        return RealQueryPerformanceCounter(counter);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    counter->QuadPart = static_cast<LONGLONG>(Now * double(frequency.QuadPart) + 0.5);
    return TRUE;
}

void WINAPI TestSleep(DWORD ms) {
    if (!Held)
        return RealSleep(ms);
    Slept.push_back(ms);
    Now += ms / 1000.0;
}

class PassTimerClock : public testing::Test {
  protected:
    void SetUp() override {
        static const bool patched =
            PatchImport("KERNEL32.dll", "QueryPerformanceCounter", &TestQueryPerformanceCounter,
                        RealQueryPerformanceCounter) > 0 &&
            PatchImport("KERNEL32.dll", "Sleep", &TestSleep, RealSleep) > 0;
        ASSERT_TRUE(patched) << "the clock's functions are not imported by name";
        Held = true;
        Now = 100;
        Slept.clear();
    }
    void TearDown() override { Held = false; }

    static json Bench(sim::PassTimer& timer, uint64_t passes, double simulated) {
        return json::parse(timer.BenchLine(passes, simulated, 12, true, 3 << 20))["bench"];
    }
};

sim::Event Call(sim::ScriptFunction function, uint32_t result = 0) {
    sim::Event e;
    e.kind = sim::EventKind::Call;
    e.function = function;
    e.result = result;
    return e;
}

// A paced run: a pass that comes early waits for the simulated clock, and the wait
// is no part of the run's wall time.
TEST_F(PassTimerClock, PacingWaitsForTheSimulatedClockAndTheWaitIsNotTimed) {
    sim::PassTimer timer;
    timer.Start();
    timer.BeginPass(0.0, true); // on time: no wait
    Now += 0.25;
    timer.EndOfPass();
    timer.BeginPass(1.0, true); // 0.75 s early
    EXPECT_EQ(Slept, std::vector<DWORD>{750});
    EXPECT_DOUBLE_EQ(Now, 101.0);
    Now += 0.25;
    timer.EndOfPass();
    timer.BeginPass(1.0, true); // late: no wait
    EXPECT_EQ(Slept, std::vector<DWORD>{750});
    const json b = Bench(timer, 2, 1.0);
    EXPECT_EQ(b["passes"], 2);
    EXPECT_DOUBLE_EQ(b["simulated_s"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(b["wall_s"].get<double>(), 0.5) << "1.25 s less the 0.75 s slept";
    EXPECT_DOUBLE_EQ(b["simulated_per_wall"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(b["us_per_pass"].get<double>(), 250000.0) << "the mean of two passes";
    EXPECT_EQ(b["quiet_passes"], 2);
    EXPECT_EQ(b["actors"], 12);
    EXPECT_EQ(b["grid"], true);
    EXPECT_EQ(b["private_bytes"], 3 << 20);
}

// Each kind of pass by the calls it made, and the median of each kind's times: out of
// combat 1 ms; in combat without a sweep 3 ms; sweeping 5 and 7 ms.
TEST_F(PassTimerClock, EachKindOfPassHasItsMedian) {
    sim::PassTimer timer(true);
    timer.Start();
    const struct {
        double ms;
        bool inCombat, swept;
    } passes[] = {{1, false, false}, {7, true, true}, {3, true, false}, {5, true, true}};
    for (const auto& p : passes) {
        timer.BeginPass(0, false);
        // IsInCombat answers in the low byte of its cell.
        timer.OnEvent(Call(sim::ScriptFunction::IsInCombat, p.inCombat ? 0x101 : 0x100));
        if (p.swept)
            timer.OnEvent(Call(sim::ScriptFunction::FindClosestActor, 7));
        timer.OnEvent(Call(sim::ScriptFunction::GetPlayer));
        Now += p.ms / 1000;
        timer.EndOfPass();
    }
    const json b = Bench(timer, 4, 1.0);
    EXPECT_EQ(b["passes"], 4);
    EXPECT_EQ(b["in_combat_passes"], 3);
    EXPECT_EQ(b["sweeping_passes"], 2);
    EXPECT_EQ(b["quiet_passes"], 1);
    EXPECT_DOUBLE_EQ(b["us_per_pass"].get<double>(), 5000.0) << "of 1, 3, 5 and 7 ms";
    EXPECT_DOUBLE_EQ(b["us_per_in_combat_pass"].get<double>(), 5000.0);
    EXPECT_DOUBLE_EQ(b["us_per_sweeping_pass"].get<double>(), 7000.0) << "of 5 and 7 ms";
    EXPECT_DOUBLE_EQ(b["us_per_quiet_pass"].get<double>(), 1000.0);
    EXPECT_DOUBLE_EQ(b["wall_s"].get<double>(), 0.016);
    EXPECT_DOUBLE_EQ(b["simulated_per_wall"].get<double>(), 62.5);
}

// No wall time at all (the clock did not move): the line still parses, with no ratio.
TEST_F(PassTimerClock, NoWallTimeGivesNoRatio) {
    sim::PassTimer timer;
    timer.Start();
    const json b = Bench(timer, 0, 0.5);
    EXPECT_DOUBLE_EQ(b["wall_s"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(b["simulated_per_wall"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(b["us_per_pass"].get<double>(), 0.0);
}

} // namespace
