// trace.jsonl: the record of a run as JSON lines, one object per traced event, in the
// order things happened. Events that are for this process only are left out.
#pragma once

#include "sim/events/Event.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

std::string EventKindName(EventKind kind);

// Writes trace lines. Most lines of a run share their time with the line before, so
// the time's digits are kept from one line to the next.
class TraceLineWriter {
  public:
    // Returns the most that the event's line can take.
    static size_t Room(const Event& event);
    // Writes the event's line with its line end at `out`, which has Room(event) bytes,
    // and returns its end; nothing for an event not traced.
    char* Write(const Event& event, char* out);

  private:
    char* WriteTime(double timeMs, char* out);

    uint64_t timeBits_ = 0;
    char time_[32] = "0.0";
    size_t timeLength_ = 3;
};

// Returns the event's trace line, without the line end.
std::string EventToJson(const Event& event);
// Writes the traced events of the list.
void WriteTrace(const std::vector<Event>& events, std::ostream& out);

} // namespace sim
