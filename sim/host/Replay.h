// --replay: a recorded trace's engine calls, string creates and frees and waits fed
// straight into the engine, without the plugin.
#pragma once

#include "engine/EngineInterface.h"
#include "sim/engine/SimEngineControl.h"
#include "sim/input/MadeBy.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct ReplayEngine {
    NativecallFn nativecall;
    WaitMsFn waitMs;
    BSStringCreateFn create;
    BSStringFreeFn release;
    SimEngine_StartTimingFn startTiming; // may be null
    SimEngine_EndOfTraceFn endOfTrace;
};

struct ReplayOp {
    enum Kind { Call, Create, Free, Wait } kind = Call;
    int className = 0, functionName = 0, text = -1; // indices into the names
    int count = 0;
    uint32_t cells[8] = {};
    uint32_t value = 0; // Create/Free: the recorded handle; Wait: milliseconds
};

// A recorded trace's ops, with its texts each kept once; what made it, when its first
// line says so; and how the recorded run ended short, when its last line says so.
struct ReplayTrace {
    std::vector<std::string> names;
    std::vector<ReplayOp> ops;
    bool bound = false; // the first line records what made the trace
    MadeBy madeBy;
    std::string interrupted; // the last line's interrupt: "interrupted by Ctrl-C"
};

// Reads the whole trace before the run begins, which may write its own trace where
// this one lies. A last line without its line end, where a trace was cut short, is left
// out; a first line without one is no trace. Returns false, with a message on stderr,
// when it cannot.
bool ReadReplayTrace(const std::string& tracePath, ReplayTrace& trace);

// Plays the trace until the run ends it inside a wait (the process ends there), or
// until the trace ends first: the run then ends there, as the recorded run did if it was
// interrupted, else as a trace cut short. Returns the exit code.
int PlayReplay(const ReplayTrace& trace, const ReplayEngine& engine);

} // namespace sim
