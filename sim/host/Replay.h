// --replay: a recorded trace's engine calls, string creates and frees and waits fed
// straight into the engine, without the plugin.
#pragma once

#include "engine/EngineInterface.h"
#include "sim/engine/SimEngineControl.h"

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
};

struct ReplayOp {
    enum Kind { Call, Create, Free, Wait } kind = Call;
    int className = 0, functionName = 0, text = -1; // indices into the names
    int count = 0;
    uint32_t cells[8] = {};
    uint32_t value = 0; // Create/Free: the recorded handle; Wait: milliseconds
};

// A recorded trace's ops, with its texts each kept once.
struct ReplayTrace {
    std::vector<std::string> names;
    std::vector<ReplayOp> ops;
};

// Reads the whole trace before the run begins, which may write its own trace where
// this one lies. Returns false, with a line on stderr, when it cannot.
bool ReadReplayTrace(const std::string& tracePath, ReplayTrace& trace);

// Plays the trace until the run ends it inside a wait (the process ends there).
// Returns the exit code when it cannot: an engine without the exports a replay needs,
// or a trace that ended first.
int PlayReplay(const ReplayTrace& trace, const ReplayEngine& engine);

} // namespace sim
