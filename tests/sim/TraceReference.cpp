/*
 * Builds an event's JSON line through an ordered nlohmann object, which keeps keys as inserted, so
 * the order of the assignments is the order in the output. Three keys common to all kinds come
 * first, then the switch adds those of the kind.
 */
#include "tests/sim/TraceReference.h"

#include "sim/events/Trace.h"

#include <nlohmann/json.hpp>

namespace sim {

std::string TraceReference(const Event& e) {
    using Json = nlohmann::ordered_json;
    Json j;
    j["t"] = e.timeMs;
    j["pass"] = e.pass;
    j["kind"] = EventKindName(e.kind);
    switch (e.kind) {
    case EventKind::Call: {
        j["class"] = std::string(e.className);
        j["function"] = std::string(e.functionName);
        j["count"] = e.count;
        // Starting from an array makes a count of 0 or -1 give [] and not null. The count itself
        // is written unclamped, while the cells stop at MaxCells.
        auto cells = Json::array();
        for (int i = 0; i < e.count && i < MaxCells; ++i)
            cells.push_back(e.cells[static_cast<size_t>(i)]);
        j["cells"] = cells;
        if (!e.text.empty())
            j["text"] = e.text;
        if (!e.actorName.empty())
            j["actor"] = std::string(e.actorName) +
                         (e.actorNumber != 0 ? " " + std::to_string(e.actorNumber) : "");
        if (e.hasResult)
            j["result"] = e.result;
        break;
    }
    case EventKind::StringCreate:
    case EventKind::StringFree:
        j["handle"] = e.handle;
        j["text"] = e.text;
        break;
    case EventKind::Wait:
        j["ms"] = e.handle;
        break;
    case EventKind::Register:
        j["module"] = e.text;
        break;
    case EventKind::MessageBox:
        j["caption"] = e.detail;
        j["text"] = e.text;
        break;
    case EventKind::Note:
        j["text"] = e.text;
        if (!e.detail.empty())
            j["topic"] = e.detail;
        // Signed here, unlike a call's result: 0x80000000 is written as -2147483648.
        if (e.hasResult)
            j["value"] = static_cast<int32_t>(e.result);
        break;
    default:
        j["text"] = e.text;
        break;
    }
    // Without the replace handler, dump would throw on invalid UTF-8.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace sim
