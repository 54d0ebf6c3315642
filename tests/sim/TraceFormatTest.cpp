// The trace writer against nlohmann-json, which wrote the trace before it: the same
// bytes for hostile texts and numbers and for a seeded fuzz of events, so that the
// traces of every run stay what they were. The echo of input is held to nlohmann-json's
// reading of UTF-8 here too, since it reads text by the same check.
#include "sim/events/JsonDouble.h"
#include "sim/events/Trace.h"
#include "sim/input/Echo.h"
#include "tests/sim/LineControls.h"
#include "tests/sim/TraceReference.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using sim::Event;
using sim::EventKind;
using Json = nlohmann::ordered_json;

std::string Written(double value) {
    char text[sim::JsonNumberRoom];
    return std::string(text, sim::WriteJsonNumber(text, value));
}

std::string Written(const std::string& value) {
    std::vector<char> text(sim::JsonStringRoom(value.size()));
    return std::string(text.data(), sim::WriteJsonString(text.data(), value));
}

double FromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

const std::vector<std::string>& HostileTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t = {
            "", "Be Careful!", "quote \" and back\\slash", "/slash", "tab\there", "\x7F",
            std::string("nul \0 inside", 12), "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC",
            "\xF0\x9D\x84\x9E",
            // Invalid: a stray continuation, bytes that begin nothing, overlong forms,
            // surrogates, beyond U+10FFFF, cut short at the end or by the next byte.
            "\x80",
            "a\xBF"
            "b",
            "\xC0\x80", "\xC1\xBF", "\xF5\x80\x80\x80", "\xFF\xFE", "\xC2",
            "\xC2"
            "A",
            "\xE0\x80\x80", "\xE0\xA0", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\x9F\xBF",
            "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xE2\x82",
            "x\xE2\x82\xE2\x82\xAC",
            "a\xF0\x9F"
            "b",
            "\xF0\x9F\x98", "\xE2\x82\x0A", "\xC3\xC3\xA9"};
        for (int c = 1; c < 0x20; ++c)
            t.push_back("control " + std::string(1, static_cast<char>(c)) + " end");
        return t;
    }();
    return texts;
}

const double HostileNumbers[] = {0.0,
                                 -0.0,
                                 1.0,
                                 -1.0,
                                 0.5,
                                 16.667,
                                 10000.200000000019,
                                 1.0 / 3.0,
                                 0.1 + 0.2,
                                 123456789.125,
                                 999999999999999.9,
                                 1e15,
                                 1e16,
                                 1e20,
                                 1.5e21,
                                 -2.5e-7,
                                 1e-4,
                                 9.99e-5,
                                 1e-5,
                                 5e-324,
                                 2.2250738585072014e-308,
                                 std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};

TEST(TraceFormat, HostileTextsAndNumbersAsNlohmannWritesThem) {
    for (const std::string& text : HostileTexts())
        EXPECT_EQ(Written(text), Json(text).dump(-1, ' ', false, Json::error_handler_t::replace))
            << testing::PrintToString(text);
    for (double value : HostileNumbers)
        EXPECT_EQ(Written(value), Json(value).dump()) << value;
    // Every kind of event, with the extremes of its numbers.
    Event call;
    call.className = "ObjectReference";
    call.functionName = "GetPositionX";
    for (int count : {-1, 0, 1, 5, 8, 9}) {
        call.count = count;
        call.cells = {0, 1, 0xFFFFFFFFu, 7926668, 2, 3, 4, 5};
        call.pass = count < 0 ? std::numeric_limits<uint64_t>::max() : uint64_t(count) << 32;
        call.timeMs = HostileNumbers[static_cast<size_t>(count + 1)];
        call.hasResult = count % 2 != 0;
        call.result = 0xFFFFFFFFu;
        call.text = count > 1 ? "onehanded" : "";
        call.actorName = count > 4 ? "Bandit \"Chief\"" : "";
        // A crowd member's number follows its crowd's name, also one cut short.
        call.actorNumber = count == 8 ? 0xFFFFFFFFu : count == 9 ? 17 : 0;
        if (count == 9)
            call.actorName = "Towns\xE2\x82";
        EXPECT_EQ(sim::EventToJson(call), sim::TraceReference(call)) << "count " << count;
    }
    for (EventKind kind :
         {EventKind::StringCreate, EventKind::StringFree, EventKind::Wait, EventKind::Register,
          EventKind::Debug, EventKind::MessageBox, EventKind::Note, EventKind::Error}) {
        Event e;
        e.kind = kind;
        e.handle = 0xFFFFFFFFu;
        e.text = "line\r\nend";
        e.detail = kind == EventKind::Note ? "settings" : "Caption \xE2\x82";
        e.hasResult = true;
        e.result = 0x80000000u; // a note's value is signed
        EXPECT_EQ(sim::EventToJson(e), sim::TraceReference(e)) << sim::EventKindName(kind);
    }
    Event moves;
    moves.kind = EventKind::ActorMoves;
    EXPECT_EQ(sim::EventToJson(moves), "") << "in-process events are not traced";
}

// Every string of one or two bytes, and of three to five that begin with a lead byte:
// each way a sequence can be well formed, overlong, a surrogate, too large or cut short.
std::vector<std::string> ShortByteStrings() {
    std::vector<std::string> all;
    const int tails[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    for (int a = 0; a < 256; ++a) {
        all.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) {
            const std::string two{static_cast<char>(a), static_cast<char>(b)};
            all.push_back(two);
            if (a < 0xE0)
                continue;
            for (int c : tails) {
                all.push_back(two + static_cast<char>(c));
                if (a >= 0xF0)
                    for (int d : tails)
                        all.push_back(two + static_cast<char>(c) + static_cast<char>(d) + "x");
            }
        }
    }
    return all;
}

// The trace and the echo of input read UTF-8 by one check: the trace keeps what
// nlohmann-json keeps and replaces what it replaces; the echo keeps a text as it is
// exactly when it is well formed (nlohmann-json neither replaces nor drops a byte of it)
// and holds nothing that changes how a line shows: C0, DEL, C1 or a bidirectional control.
TEST(TraceFormat, EveryShortByteStringReadAsUtf8AsNlohmannReadsIt) {
    std::vector<std::string> strings = ShortByteStrings();
    for (const std::string b : BidiControls)
        strings.push_back("a" + b + "z");
    for (const std::string& text : strings) {
        const std::string replaced =
            Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
        ASSERT_EQ(Written(text), replaced) << testing::PrintToString(text);
        const bool wellFormed =
            replaced == Json(text).dump(-1, ' ', false, Json::error_handler_t::ignore);
        ASSERT_EQ(sim::Printable(text) == text, wellFormed && !ChangesHowALineShows(text))
            << testing::PrintToString(text);
    }
}

TEST(TraceFormat, DoublesOfEveryKindAsNlohmannWritesThem) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t bits = random();
        // Any bit pattern; numbers of a few decimals, as a clock in ms gives; the
        // ends of the exponent range.
        const double values[] = {
            FromBits(bits), double(bits % 100000000) / 1000.0,
            FromBits((bits & 0x800FFFFFFFFFFFFFull) | (i % 2 ? 0 : 0x7FE0ull << 48))};
        for (double value : values)
            ASSERT_EQ(Written(value), Json(value).dump()) << std::hexfloat << value;
    }
    // The clock of a run: frames of 16.667 ms and waits of 500 ms, summed.
    double clock = 0;
    for (int i = 0; i < 20000; ++i) {
        clock += i % 7 == 0 ? 500.0 : 16.667;
        ASSERT_EQ(Written(clock), Json(clock).dump()) << i;
    }
}

std::string RandomText(std::mt19937& random) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
        const unsigned roll = random() % 10;
        if (roll < 5)
            text += static_cast<char>(' ' + random() % 95);
        else if (roll < 6)
            text += "\"\\\n\t\x01\x1F"[random() % 6];
        else if (roll < 8) {
            static const char* const sequences[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                                    "\xED\x9F\xBF", "\xF4\x8F\xBF\xBF"};
            const std::string s = sequences[random() % 5];
            // The sequence goes in whole, or cut short.
            text += random() % 3 ? s : s.substr(0, 1 + random() % (s.size() - 1));
        } else
            text += static_cast<char>(0x80 + random() % 128);
    }
    return text;
}

TEST(TraceFormat, SeededEventsAsNlohmannWritesThem) {
    std::mt19937 random(12);
    const EventKind kinds[] = {
        EventKind::Call,       EventKind::Call, EventKind::Call,     EventKind::StringCreate,
        EventKind::StringFree, EventKind::Wait, EventKind::Register, EventKind::Debug,
        EventKind::MessageBox, EventKind::Note, EventKind::Error};
    std::vector<std::string> names; // the names a string_view of the event points at
    for (int i = 0; i < 64; ++i)
        names.push_back(RandomText(random));
    sim::TraceLineWriter writer; // one writer for all, as a run has
    std::vector<char> line;
    double timeMs = 0;
    for (int i = 0; i < 30000; ++i) {
        Event e;
        e.kind = kinds[random() % (sizeof kinds / sizeof kinds[0])];
        e.pass = random() % 4 == 0 ? (uint64_t(random()) << 32 | random()) : random() % 5000;
        // Lines often share their time with the line before.
        if (random() % 3 != 0)
            timeMs = double(random() % 10000000) / 1000.0;
        e.timeMs = timeMs;
        e.className = names[random() % names.size()];
        e.functionName = names[random() % names.size()];
        e.actorName = random() % 2 ? std::string_view(names[random() % names.size()]) : "";
        e.count = static_cast<int>(random() % 12) - 1;
        for (uint32_t& cell : e.cells)
            cell = random() % 2 ? random() : random() % 100;
        e.text = random() % 3 ? RandomText(random) : "";
        e.detail = random() % 3 ? RandomText(random) : "";
        e.handle = random();
        e.result = random();
        e.hasResult = random() % 2 != 0;
        line.resize(sim::TraceLineWriter::Room(e));
        const std::string written(line.data(), writer.Write(e, line.data()));
        ASSERT_EQ(written, sim::TraceReference(e) + "\n") << "event " << i;
    }
}

} // namespace
