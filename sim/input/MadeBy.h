// What made a trace, on its first line (a "made-by" record): the scenario, by the
// SHA-256 of its file's bytes, and the options that change what a run does (--passes,
// --stack-skew; not --out, --quiet, --realtime, --no-trace or --no-report). A replay is
// bound to it: the trace of another scenario, or of other options, replayed would read
// as a plugin that broke every rule.
#pragma once

#include "sim/input/RunOptions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

struct MadeBy {
    std::string scenario; // the scenario's path, as given: named, not compared
    std::string sha256;   // of the scenario file's bytes, in lowercase hex
    uint64_t passes = 0;  // --passes; 0: not given, the scenario's own end
    uint64_t stackSkew = 0;
};

// The record of a run of these options, whose scenario file's bytes have this digest:
// the one place that says which options bind a replay.
MadeBy MadeByOf(const RunOptions& options, const std::string& sha256);

// The record's trace line, without the line end.
std::string MadeByLine(const MadeBy& made);

// Reads a trace's first line: sets `present` and `made` when it is the record, clears
// `present` for the first line of a trace made before traces recorded what made them.
// Returns an empty text, or what is wrong with a record that is not whole.
std::string ReadMadeBy(std::string_view line, bool& present, MadeBy& made);

// Returns an empty text when the trace's record and this run's agree (the scenario's
// bytes and the options), else the refusal: both, named.
std::string MadeByMismatch(const std::string& tracePath, const MadeBy& trace, const MadeBy& run);

} // namespace sim
