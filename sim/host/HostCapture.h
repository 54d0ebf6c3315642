// What the host sees beside the engine: the plugin's debugger output, captured, and
// its message boxes, captured and dismissed. Both go to the engine and, as the host's
// JSON lines ({"host": ...}), to stdout.
#pragma once

#include "sim/engine/SimEngineControl.h"

#include <nlohmann/json.hpp>

namespace sim {

// Prints one host JSON line, unless quiet.
void PrintHostEvent(const nlohmann::ordered_json& event);
void SetHostEventsQuiet(bool quiet);

// Captures debugger output from now on, and message boxes of this thread until
// StopCapturingBoxes.
void StartCapture();
// Hands what is captured from now on to the engine too.
void ForwardCaptureTo(SimEngine_HostDebugFn engineDebug, SimEngine_HostMessageBoxFn engineBox);
void StopCapturingBoxes();

} // namespace sim
