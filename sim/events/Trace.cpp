#include "sim/events/Trace.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace sim {

std::string EventKindName(EventKind kind) {
    switch (kind) {
    case EventKind::Call:
        return "call";
    case EventKind::StringCreate:
        return "string-create";
    case EventKind::StringFree:
        return "string-free";
    case EventKind::Wait:
        return "wait";
    case EventKind::Register:
        return "register";
    case EventKind::Debug:
        return "debug";
    case EventKind::MessageBox:
        return "message-box";
    case EventKind::Note:
        return "note";
    case EventKind::Error:
        return "error";
    case EventKind::RunBegins:
        return "run-begins";
    case EventKind::ActorEnters:
        return "actor-enters";
    case EventKind::ActorMoves:
        return "actor-moves";
    case EventKind::HealthChanges:
        return "health-changes";
    }
    return "unknown";
}

namespace {

nlohmann::ordered_json BuildJson(const Event& event) {
    nlohmann::ordered_json j;
    j["t"] = event.timeMs;
    j["pass"] = event.pass;
    j["kind"] = EventKindName(event.kind);
    switch (event.kind) {
    case EventKind::Call: {
        j["class"] = event.className;
        j["function"] = event.functionName;
        j["count"] = event.count;
        auto cells = nlohmann::ordered_json::array();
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
    case EventKind::Wait:
        j["ms"] = event.handle;
        break;
    case EventKind::Register:
        j["module"] = event.handle;
        break;
    case EventKind::MessageBox:
        j["caption"] = event.detail;
        j["text"] = event.text;
        break;
    case EventKind::Note:
        j["text"] = event.text;
        if (!event.detail.empty())
            j["topic"] = event.detail;
        if (event.hasResult)
            j["value"] = static_cast<int32_t>(event.result);
        break;
    case EventKind::Debug:
    case EventKind::Error:
        j["text"] = event.text;
        break;
    case EventKind::RunBegins:
    case EventKind::ActorEnters:
    case EventKind::ActorMoves:
    case EventKind::HealthChanges:
        break;
    }
    return j;
}

// Calls, nearly all of the trace, reuse one object per shape: the same keys in the same
// order, only the values change. Building the object anew costs twice the writing.
struct CallShapes {
    std::map<unsigned, nlohmann::ordered_json> byShape;
    nlohmann::ordered_json& For(const Event& event) {
        const unsigned shape = static_cast<unsigned>(std::clamp(event.count, 0, MaxCells)) |
                               (event.text.empty() ? 0u : 16u) | (event.detail.empty() ? 0u : 32u) |
                               (event.hasResult ? 64u : 0u);
        auto it = byShape.find(shape);
        if (it == byShape.end())
            it = byShape.emplace(shape, BuildJson(event)).first;
        return it->second;
    }
};

} // namespace

std::string EventToJson(const Event& event) {
    if (event.kind != EventKind::Call)
        return BuildJson(event).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    thread_local CallShapes shapes;
    nlohmann::ordered_json& j = shapes.For(event);
    j["t"] = event.timeMs;
    j["pass"] = event.pass;
    j["class"] = event.className;
    j["function"] = event.functionName;
    j["count"] = event.count;
    auto& cells = j["cells"];
    for (int i = 0; i < event.count && i < MaxCells; ++i)
        cells[static_cast<size_t>(i)] = event.cells[static_cast<size_t>(i)];
    if (!event.text.empty())
        j["text"] = event.text;
    if (!event.detail.empty())
        j["actor"] = event.detail;
    if (event.hasResult)
        j["result"] = event.result;
    // Invalid UTF-8 from the plugin is replaced rather than ending the run.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WriteTrace(const std::vector<Event>& events, std::ostream& out) {
    for (const Event& event : events)
        if (IsTraced(event.kind))
            out << EventToJson(event) << '\n';
}

bool TraceFile::Open(const std::string& path) {
    // Written in large blocks: a run writes hundreds of thousands of lines.
    buffer_.resize(1 << 20);
    out_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    out_.open(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out_);
}

void TraceFile::Write(const Event& event) {
    if (out_.is_open() && IsTraced(event.kind))
        out_ << EventToJson(event) << '\n';
}

void TraceFile::Flush() {
    if (out_.is_open())
        out_.flush();
}

void TraceFile::Close() {
    if (out_.is_open())
        out_.close();
}

} // namespace sim
