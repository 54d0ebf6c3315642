// The limits on what a scenario and the command line may ask for: every value that
// drives a run's time, memory or output has one here, with its reason. The readers
// refuse a value past its limit with a line that names it; --help lists the table, and
// docs/simulator.md shows that list.
#pragma once

#include "sim/input/Thousands.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

struct Limit {
    const char* what;  // what is limited, as a refusal names it
    double value;      // the limit
    const char* unit;  // of the value: "passes", "bytes" ...
    const char* bound; // "at most" or "at least"
    const char* why;   // one line for --help
};

namespace limits {

inline constexpr Limit ScenarioBytes = {
    "a scenario file's size", 4194304, "bytes", "at most",
    "4 MiB: the TOML reader keeps every value with its place; some 100,000 lines"};
inline constexpr Limit Nesting = {
    "the nesting of tables and arrays", 32, "levels", "at most",
    "scenarios nest 4 deep; nested tables are freed by recursion, which a deep file overflows"};
// A million actors measured 985 MB of private memory.
inline constexpr Limit Actors = {
    "the actors of a scenario (named and in crowds)", 1000000, "actors", "at most",
    "an actor takes about 1 KB: a million fill half of the 32-bit process's 2 GB"};
inline constexpr Limit Passes = {
    "the passes of a run", 1000000, "passes", "at most",
    "4.6 hours of play at 60 frames a second; minutes of wall time out of combat"};
inline constexpr Limit FrameMin = {"\"frame_ms\"", 0.1, "ms", "at least",
                                   "10,000 frames a second, far beyond any display"};
inline constexpr Limit FrameMax = {"\"frame_ms\"", 10000, "ms", "at most",
                                   "a frame of 10 seconds is no longer a game"};
inline constexpr Limit Duration = {
    "\"duration\"", 86400, "s", "at most",
    "a day: the plugin's clock, a 32-bit float of seconds, still steps by 8 ms there"};
// A crowd's members share one copy of their crowd's name, so a crowd of a million with
// the longest name still fits.
inline constexpr Limit Name = {
    "a name or a description", 500, "bytes", "at most",
    "a game's names take a few dozen bytes; every actor's name is printed, drawn and traced"};
inline constexpr Limit Float = {
    "a position, radius, health, skill or time", FLT_MAX, "", "at most",
    "in magnitude: the game keeps them as 32-bit floats, which end at 3.4e38"};

inline constexpr const Limit* All[] = {&ScenarioBytes, &Nesting,  &Actors, &Passes, &FrameMin,
                                       &FrameMax,      &Duration, &Name,   &Float};

} // namespace limits

// Writes 1000000 as "1,000,000"; a number that is not whole, or is negative, goes as %g.
inline std::string LimitNumber(double value) {
    char number[48];
    if (!(value >= 0 && value < 1e15) ||
        value != static_cast<double>(static_cast<uint64_t>(value))) {
        std::snprintf(number, sizeof number, "%g", value);
        return number;
    }
    return Thousands(static_cast<uint64_t>(value));
}

// Words the limit: "at most 1,000,000 passes", "at least 0.1 ms", "at most 3.40282e+38".
inline std::string Describe(const Limit& limit) {
    return std::string(limit.bound) + " " + LimitNumber(limit.value) + (*limit.unit ? " " : "") +
           limit.unit;
}

} // namespace sim
