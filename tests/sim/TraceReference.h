// A trace line as nlohmann-json wrote it before the trace writer had its own
// formatter: the reference that the writer's tests and its fuzz target compare with.
#pragma once

#include "sim/events/Event.h"

#include <string>

namespace sim {

// The event's line without its line end: the keys in the trace's order, dumped
// without spaces and with invalid UTF-8 replaced.
std::string TraceReference(const Event& event);

} // namespace sim
