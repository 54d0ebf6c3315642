// The record of a run as JSON lines: one object per event, in the order things happened.
#pragma once

#include "sim/world/World.h"

#include <ostream>
#include <string>

namespace sim {

std::string EventKindName(EventKind kind);
std::string EventToJson(const Event& event);
void WriteTrace(const std::vector<Event>& events, std::ostream& out);

} // namespace sim
