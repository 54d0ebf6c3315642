/*
 * Turns recorded events into text, one JSON object to a line. Time, pass and kind lead each
 * object; the kind then decides which of the event's shared fields follow and under what names, so
 * that handle can become a wait's length, a string's handle or a module. WriteTrace keeps the
 * order of the vector it is given.
 */
#include "sim/world/Trace.h"

#include <nlohmann/json.hpp>

namespace sim {

std::string EventKindName(EventKind kind) {
    switch (kind) {
    case EventKind::Call: return "call";
    case EventKind::StringCreate: return "string-create";
    case EventKind::StringFree: return "string-free";
    case EventKind::Wait: return "wait";
    case EventKind::Register: return "register";
    case EventKind::Debug: return "debug";
    case EventKind::MessageBox: return "message-box";
    case EventKind::Note: return "note";
    case EventKind::Error: return "error";
    }
    return "unknown";
}

std::string EventToJson(const Event& event) {
    // The ordered variant keeps keys as they are set here; the plain one would sort them by name.
    nlohmann::ordered_json j;
    j["t"] = event.timeMs;
    j["pass"] = event.pass;
    j["kind"] = EventKindName(event.kind);
    switch (event.kind) {
    case EventKind::Call: {
        j["class"] = event.className;
        j["function"] = event.functionName;
        j["count"] = event.count;
        auto cells = nlohmann::json::array();
        // The count above is written whole while the list stops at MaxCells, so a longer call
        // shows a count greater than its number of cells.
        for (int i = 0; i < event.count && i < MaxCells; ++i)
            cells.push_back(event.cells[static_cast<size_t>(i)]);
        j["cells"] = cells;
        if (!event.text.empty())
            j["text"] = event.text;
        if (!event.detail.empty())
            j["actor"] = event.detail;
        if (event.hasResult)
            j["result"] = event.result;
        break;
    }
    case EventKind::StringCreate:
    case EventKind::StringFree:
        j["handle"] = event.handle;
        j["text"] = event.text;
        break;
    case EventKind::Wait: j["ms"] = event.handle; break;
    case EventKind::Register: j["module"] = event.handle; break;
    case EventKind::MessageBox:
        j["caption"] = event.detail;
        j["text"] = event.text;
        break;
    case EventKind::Note:
        j["text"] = event.text;
        if (!event.detail.empty())
            j["topic"] = event.detail;
        // RecordNote stores its value unsigned; the cast brings the sign back, so -1, held as
        // 4294967295, is written as -1.
        if (event.hasResult)
            j["value"] = static_cast<int32_t>(event.result);
        break;
    case EventKind::Debug:
    case EventKind::Error: j["text"] = event.text; break;
    }
    // Invalid UTF-8 from the plugin is replaced rather than ending the run.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WriteTrace(const std::vector<Event>& events, std::ostream& out) {
    for (const Event& event : events)
        out << EventToJson(event) << '\n';
}

} // namespace sim
