// The trace writer on any events, one writer for a run of them as the simulator has:
// each line byte for byte what nlohmann-json's dump gives (tests/sim/TraceReference),
// written within the room the writer asks for. The names sit in buffers of exactly
// their size and each line in a buffer of exactly Room(event) bytes, so that
// AddressSanitizer sees a byte read or written past one.
#include "sim/events/JsonDouble.h"
#include "sim/events/Trace.h"
#include "tests/sim/TraceReference.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bytes of the input kept in a buffer of their own size.
struct Name {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    std::string_view View() const { return {bytes.get(), size}; }
};

Name TakeName(FuzzedDataProvider& in) {
    const std::string text = in.ConsumeRandomLengthString(64);
    Name name{std::unique_ptr<char[]>(new char[text.size()]), text.size()};
    std::memcpy(name.bytes.get(), text.data(), text.size());
    return name;
}

double TakeDouble(FuzzedDataProvider& in) {
    const uint64_t bits = in.ConsumeIntegral<uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Whether trace.jsonl holds events of the kind, told here and not by the writer's own
// list: the kinds that tell the account what the world holds stay in the process.
bool Traced(sim::EventKind kind) {
    switch (kind) {
    case sim::EventKind::RunBegins:
    case sim::EventKind::ActorEnters:
    case sim::EventKind::ActorMoves:
    case sim::EventKind::HealthChanges:
        return false;
    default:
        return true;
    }
}

[[noreturn]] void Fail(const char* what, const std::string& written, const std::string& expected) {
    std::fprintf(stderr, "%s\n  written:  %s\n  expected: %s\n", what, written.c_str(),
                 expected.c_str());
    std::abort();
}

// One value through each writer of JsonText.h, against nlohmann-json.
void CheckValues(FuzzedDataProvider& in, const Name& text) {
    using Json = nlohmann::json;
    std::vector<char> room(sim::JsonStringRoom(text.size));
    std::string written(room.data(), sim::WriteJsonString(room.data(), text.View()));
    std::string expected =
        Json(std::string(text.View())).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (written != expected)
        Fail("WriteJsonString", written, expected);
    char number[sim::JsonNumberRoom];
    const double d = TakeDouble(in);
    written.assign(number, sim::WriteJsonNumber(number, d));
    if (written != (expected = Json(d).dump()))
        Fail("WriteJsonNumber(double)", written, expected);
    const uint64_t u = in.ConsumeIntegral<uint64_t>();
    written.assign(number, sim::WriteJsonNumber(number, u));
    if (written != (expected = Json(u).dump()))
        Fail("WriteJsonNumber(uint64_t)", written, expected);
    const int64_t i = in.ConsumeIntegral<int64_t>();
    written.assign(number, sim::WriteJsonNumber(number, i));
    if (written != (expected = Json(i).dump()))
        Fail("WriteJsonNumber(int64_t)", written, expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    sim::TraceLineWriter writer;
    double timeMs = 0;
    while (in.remaining_bytes() > 0) {
        const Name className = TakeName(in), functionName = TakeName(in), actorName = TakeName(in);
        sim::Event e;
        e.kind = static_cast<sim::EventKind>(
            in.ConsumeIntegralInRange<int>(0, static_cast<int>(sim::EventKind::HealthChanges)));
        e.pass = in.ConsumeIntegral<uint64_t>();
        // Lines often share their time with the line before; or any bits at all.
        if (in.ConsumeBool())
            timeMs = in.ConsumeBool() ? TakeDouble(in) : in.ConsumeIntegral<uint32_t>() / 1000.0;
        e.timeMs = timeMs;
        e.className = className.View();
        e.functionName = functionName.View();
        e.actorName = actorName.View();
        e.count = in.ConsumeIntegralInRange<int>(-1, sim::MaxCells + 2);
        for (uint32_t& cell : e.cells)
            cell = in.ConsumeIntegral<uint32_t>();
        e.text = in.ConsumeRandomLengthString(64);
        e.detail = in.ConsumeRandomLengthString(64);
        e.handle = in.ConsumeIntegral<uint32_t>();
        e.result = in.ConsumeIntegral<uint32_t>();
        e.hasResult = in.ConsumeBool();
        std::vector<char> line(sim::TraceLineWriter::Room(e));
        const std::string written(line.data(), writer.Write(e, line.data()));
        const std::string expected = Traced(e.kind) ? sim::TraceReference(e) + "\n" : "";
        if (written != expected)
            Fail("TraceLineWriter::Write", written, expected);
        CheckValues(in, actorName);
    }
    return 0;
}
