/*
 * Times each pass on the wall clock and files the time under all passes and under in-combat,
 * sweeping or quiet ones. Start sets the clocks; events then raise two flags during a pass,
 * EndOfPass picks the totals by those flags and lowers them, and BeginPass restarts the pass clock
 * after any pacing sleep. BenchLine turns the totals into JSON, with the slept time taken off the
 * wall time.
 */
#include "sim/run/PassTimer.h"

#include "sim/run/WallClock.h"

#include <algorithm>
#include <cstdio>

namespace sim {

void PassTimer::Times::Add(double s, bool keep) {
    ++passes;
    seconds += s;
    if (keep)
        each.push_back(static_cast<float>(s));
}

double PassTimer::Times::MeanUs() const {
    return passes ? seconds / double(passes) * 1e6 : 0;
}

double PassTimer::Times::MedianUs() {
    if (each.empty())
        return MeanUs();
    // Reorders the samples in place, which is harmless as their order carries no meaning. With an
    // even count this takes the upper middle: of 4 samples, the third smallest.
    std::nth_element(each.begin(), each.begin() + each.size() / 2, each.end());
    return double(each[each.size() / 2]) * 1e6;
}

PassTimer::PassTimer(bool keepEach) : keepEach_(keepEach) {}

void PassTimer::Start() {
    wallStart_ = passWallStart_ = WallSeconds();
}

void PassTimer::OnEvent(const Event& event) {
    if (event.kind != EventKind::Call)
        return;
    if (event.function == ScriptFunction::IsInCombat && (event.result & 0xFF) != 0)
        passInCombat_ = true;
    else if (event.function == ScriptFunction::FindClosestActor)
        passSwept_ = true;
}

void PassTimer::EndOfPass() {
    const double spent = WallSeconds() - passWallStart_;
    all_.Add(spent, keepEach_);
    // A sweep counts only within combat; out of combat the pass is quiet, so combat and quiet
    // passes together make up all of them.
    if (passInCombat_) {
        combat_.Add(spent, keepEach_);
        if (passSwept_)
            sweeping_.Add(spent, keepEach_);
    } else
        quiet_.Add(spent, keepEach_);
    passInCombat_ = passSwept_ = false;
}

void PassTimer::BeginPass(double simulatedSeconds, bool pace) {
    if (pace) {
        const double now = WallSeconds();
        // At 10 s simulated and 9.2 s since Start, the run is 0.8 s ahead and sleeps 800 ms.
        const double ahead = simulatedSeconds - (now - wallStart_);
        if (ahead > 0) {
            SleepMs(ahead * 1000.0);
            sleptSeconds_ += WallSeconds() - now;
        }
    }
    passWallStart_ = WallSeconds();
}

std::string PassTimer::BenchLine(uint64_t passes, double simulated, uint64_t actors, bool grid,
                                 uint64_t privateBytes) {
    const double wall = WallSeconds() - wallStart_ - sleptSeconds_;
    char line[640];
    std::snprintf(
        line, sizeof line,
        "{\"bench\":{\"passes\":%llu,\"simulated_s\":%.3f,\"wall_s\":%.4f,"
        "\"simulated_per_wall\":%.2f,\"us_per_pass\":%.2f,\"in_combat_passes\":%llu,"
        "\"us_per_in_combat_pass\":%.2f,\"sweeping_passes\":%llu,\"us_per_sweeping_pass\":%.2f,"
        "\"quiet_passes\":%llu,\"us_per_quiet_pass\":%.2f,\"actors\":%llu,\"grid\":%s,"
        "\"private_bytes\":%llu,\"median\":true}}",
        static_cast<unsigned long long>(passes), simulated, wall, wall > 0 ? simulated / wall : 0.0,
        all_.MedianUs(), static_cast<unsigned long long>(combat_.passes), combat_.MedianUs(),
        static_cast<unsigned long long>(sweeping_.passes), sweeping_.MedianUs(),
        static_cast<unsigned long long>(quiet_.passes), quiet_.MedianUs(),
        static_cast<unsigned long long>(actors), grid ? "true" : "false",
        static_cast<unsigned long long>(privateBytes));
    return line;
}

} // namespace sim
