// trace.jsonl as a run writes it: the events' lines as they come, in large blocks, under
// the file's temporary name until it is closed whole (sim/input/OutputFile.h).
#pragma once

#include "sim/events/Event.h"
#include "sim/events/Trace.h"
#include "sim/input/OutputFile.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class TraceFile {
  public:
    bool Open(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    // Once a write has failed, nothing more is written.
    void Write(const Event& event) {
        if (file_.IsOpen() && IsTraced(event.kind))
            WriteLine(event);
    }
    // Writes a line that is no event's, such as the record of what made the trace (the
    // trace's first line), with its line end.
    void WriteText(std::string_view line);
    // Writes what is buffered and gives the file its name; false when a write failed, and
    // then no trace is left.
    bool Close();
    // Removes the file, as a trace that was not written whole.
    void Discard() { file_.Discard(); }
    const OutputFile& File() const { return file_; }

  private:
    void MakeRoom(size_t bytes);
    void WriteLine(const Event& event);
    void Flush();

    OutputFile file_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    TraceLineWriter lines_;
};

} // namespace sim
