// trace.jsonl: the record of a run as JSON lines, one object per traced event, in the
// order things happened. Events that are for this process only are left out.
#pragma once

#include "sim/events/Event.h"

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

std::string EventKindName(EventKind kind);
// The event's trace line, without the line end.
std::string EventToJson(const Event& event);
// Writes the traced events of the list.
void WriteTrace(const std::vector<Event>& events, std::ostream& out);

// The trace file of a run, written as the events come.
class TraceFile {
  public:
    bool Open(const std::string& path);
    bool IsOpen() const { return out_.is_open(); }
    void Write(const Event& event);
    void Flush();
    void Close();

  private:
    std::vector<char> buffer_;
    std::ofstream out_;
};

} // namespace sim
