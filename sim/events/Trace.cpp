#include "sim/events/Trace.h"

#include "sim/events/JsonDouble.h"

#include <cstring>

namespace sim {

namespace {

// By kind, in the order of EventKind.
const char* const KindNames[] = {"call",          "string-create", "string-free",  "wait",
                                 "register",      "debug",         "message-box",  "note",
                                 "error",         "run-begins",    "actor-enters", "actor-moves",
                                 "health-changes"};
static_assert(sizeof KindNames / sizeof KindNames[0] ==
                  static_cast<size_t>(EventKind::HealthChanges) + 1,
              "a name for each kind");

// Writes a text that needs no escapes (the keys): its length is known here, so the
// copy is a few moves rather than a call into the C runtime.
template <size_t N> char* Put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

char* PutKind(char* out, EventKind kind) {
    out = Put(out, ",\"kind\":\"");
    for (const char* name = KindNames[static_cast<size_t>(kind)]; *name != '\0';)
        *out++ = *name++;
    *out++ = '"';
    return out;
}

char* WriteCall(const Event& e, char* out) {
    out = WriteJsonString(Put(out, ",\"class\":"), e.className);
    out = WriteJsonString(Put(out, ",\"function\":"), e.functionName);
    out = WriteJsonNumber(Put(out, ",\"count\":"), int64_t{e.count});
    out = Put(out, ",\"cells\":[");
    for (int i = 0; i < e.count && i < MaxCells; ++i) {
        if (i > 0)
            *out++ = ',';
        out = WriteJsonNumber(out, uint64_t{e.cells[static_cast<size_t>(i)]});
    }
    *out++ = ']';
    if (!e.text.empty())
        out = WriteJsonString(Put(out, ",\"text\":"), e.text);
    if (!e.actorName.empty()) {
        out = WriteJsonString(Put(out, ",\"actor\":"), e.actorName);
        // A crowd member's number goes inside the closing quote: it is ASCII digits.
        if (e.actorNumber != 0) {
            out[-1] = ' ';
            out = WriteJsonNumber(out, uint64_t{e.actorNumber});
            *out++ = '"';
        }
    }
    if (e.hasResult)
        out = WriteJsonNumber(Put(out, ",\"result\":"), uint64_t{e.result});
    return out;
}

// What follows the kind, in the order the trace has always had it.
char* WriteFields(const Event& e, char* out) {
    switch (e.kind) {
    case EventKind::Call:
        return WriteCall(e, out);
    case EventKind::StringCreate:
    case EventKind::StringFree:
        out = WriteJsonNumber(Put(out, ",\"handle\":"), uint64_t{e.handle});
        return WriteJsonString(Put(out, ",\"text\":"), e.text);
    case EventKind::Wait:
        return WriteJsonNumber(Put(out, ",\"ms\":"), uint64_t{e.handle});
    case EventKind::Register:
        return WriteJsonString(Put(out, ",\"module\":"), e.text);
    case EventKind::MessageBox:
        out = WriteJsonString(Put(out, ",\"caption\":"), e.detail);
        return WriteJsonString(Put(out, ",\"text\":"), e.text);
    case EventKind::Note:
        out = WriteJsonString(Put(out, ",\"text\":"), e.text);
        if (!e.detail.empty())
            out = WriteJsonString(Put(out, ",\"topic\":"), e.detail);
        if (e.hasResult)
            out = WriteJsonNumber(Put(out, ",\"value\":"), int64_t{static_cast<int32_t>(e.result)});
        return out;
    case EventKind::Debug:
    case EventKind::Error:
        return WriteJsonString(Put(out, ",\"text\":"), e.text);
    default:
        return out;
    }
}

} // namespace

std::string EventKindName(EventKind kind) {
    return KindNames[static_cast<size_t>(kind)];
}

size_t TraceLineWriter::Room(const Event& e) {
    // The keys, the kind and the numbers (eight cells at most) take less than this.
    constexpr size_t Fixed = 400;
    return Fixed + JsonStringRoom(e.className.size()) + JsonStringRoom(e.functionName.size()) +
           JsonStringRoom(e.actorName.size()) + JsonNumberRoom + JsonStringRoom(e.text.size()) +
           JsonStringRoom(e.detail.size());
}

char* TraceLineWriter::WriteTime(double timeMs, char* out) {
    uint64_t bits;
    std::memcpy(&bits, &timeMs, sizeof bits);
    if (bits != timeBits_) {
        timeBits_ = bits;
        timeLength_ = static_cast<size_t>(WriteJsonNumber(time_, timeMs) - time_);
    }
    // All of time_, a copy of known size, is cheaper than its length: the line has the room.
    std::memcpy(out, time_, sizeof time_);
    return out + timeLength_;
}

char* TraceLineWriter::Write(const Event& e, char* out) {
    if (!IsTraced(e.kind))
        return out;
    out = WriteTime(e.timeMs, Put(out, "{\"t\":"));
    out = WriteJsonNumber(Put(out, ",\"pass\":"), e.pass);
    out = WriteFields(e, PutKind(out, e.kind));
    return Put(out, "}\n");
}

std::string EventToJson(const Event& event) {
    std::string line(TraceLineWriter::Room(event), '\0');
    const char* end = TraceLineWriter().Write(event, &line[0]);
    line.resize(static_cast<size_t>(end - line.data()));
    if (!line.empty())
        line.pop_back();
    return line;
}

void WriteTrace(const std::vector<Event>& events, std::ostream& out) {
    TraceLineWriter lines;
    std::vector<char> text;
    for (const Event& event : events) {
        text.resize(TraceLineWriter::Room(event));
        const char* end = lines.Write(event, text.data());
        out.write(text.data(), end - text.data());
    }
}

} // namespace sim
