// --replay: a recorded trace's engine calls, string creates and frees and waits fed
// straight into the engine, without the plugin.
#pragma once

#include "engine/EngineInterface.h"
#include "sim/engine/SimEngineControl.h"

#include <string>

namespace sim {

struct ReplayEngine {
    NativecallFn nativecall;
    WaitMsFn waitMs;
    BSStringCreateFn create;
    BSStringFreeFn release;
    SimEngine_StartTimingFn startTiming; // may be null
};

// Plays the trace until the run ends it inside a wait (the process ends there).
// Returns the exit code when it cannot: a bad trace, or one that ended first.
int Replay(const std::string& tracePath, const ReplayEngine& engine);

} // namespace sim
