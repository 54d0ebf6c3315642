// The call shapes, host-string arguments and notifications, against the simulated
// game as an in-process engine that records every cell the plugin sends.
#include "native/NativeCall.h"
#include "engine/FormatText.h"
#include "sim/world/World.h"
#include "tests/support/InProcessEngine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using sim::Event;
using sim::EventKind;

// The world that takes captured debugger output. A vectored handler receives no argument of the
// caller's, so it reaches the current test's world through this pointer. It is null outside SetUp
// to TearDown, and the handler then passes every exception on.
sim::World* DebugSink = nullptr;

// OutputDebugStringA raises DBG_PRINTEXCEPTION_C with two parameters: the length of the text, its
// terminating null included, and the text's address. Any other exception is left to the handlers
// that follow.
LONG CALLBACK CaptureDebugOutput(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != DBG_PRINTEXCEPTION_C || DebugSink == nullptr)
        return EXCEPTION_CONTINUE_SEARCH;
    const ULONG_PTR* params = info->ExceptionRecord->ExceptionInformation;
    // The length counts the terminator, so it is taken off: "Be Careful!" arrives as 12 and is
    // recorded as 11 characters.
    DebugSink->RecordDebug(std::string(reinterpret_cast<const char*>(params[1]), params[0] - 1));
    // Marks the exception as handled, so that the code that raised it carries on after the raise.
    return EXCEPTION_CONTINUE_EXECUTION;
}

uint32_t Bits(float value) {
    return sim::FloatToBits(value);
}

class NativeCallTest : public testing::Test {
  protected:
    // The sink is set before the handler is registered, so the handler has a world from its first
    // call. The 1 puts it ahead of the vectored handlers registered earlier.
    void SetUp() override {
        player = world.AddPlayer("Player", 0x14, {12.5f, -7.25f, 300.0f}).handle;
        sim::SimActor& wolf = world.AddActor("Wolf", 0x2001, {100, 200, 0});
        wolf.values["onehanded"] = 42.5f;
        wolf.health = 0.25f;
        actor = wolf.handle;
        sim::InstallInProcessEngine(world);
        DebugSink = &world;
        handler = AddVectoredExceptionHandler(1, CaptureDebugOutput);
    }
    // Undoes SetUp in reverse, then makes two checks that so hold for each test of the fixture: no
    // engine errors, and no host string still alive.
    void TearDown() override {
        RemoveVectoredExceptionHandler(handler);
        DebugSink = nullptr;
        EXPECT_EQ(world.ErrorCount(), 0u) << "the plugin misused the engine";
        EXPECT_TRUE(world.LiveStrings().empty()) << "a host string outlived its call";
    }

    // Keeps the order of world.events but drops string and debug entries, so index 0 is the first
    // engine call whatever surrounds it. The list is built anew on each use.
    std::vector<Event> Calls() const {
        std::vector<Event> calls;
        for (const Event& e : world.events)
            if (e.kind == EventKind::Call)
                calls.push_back(e);
        return calls;
    }

    // GoogleTest constructs a new fixture for each test, so events, actors and handles do not
    // carry over from one test to the next.
    sim::World world;
    uint32_t player = 0;
    uint32_t actor = 0;
    void* handler = nullptr;
};

// Cell 0 is the receiver, 0 where there is none, and the arguments follow, so Value4 sends five
// cells. The wolf at (100, 200, 0) lies about 14 units from the point (90, 210, 0.5) in the last
// row.
TEST_F(NativeCallTest, ShapesWriteTheirCellsAndCount) {
    struct Case {
        const char* name;
        std::function<uint32_t()> call; // returns the result as four bytes
        const char* className;
        const char* functionName;
        std::vector<uint32_t> cells; // the first `count` cells sent
        std::function<uint32_t()> expected;
    };
    const Case cases[] = {
        {"Value0 without receiver",
         [&] { return CallNativeValue0("Game", "GetPlayer", 0); },
         "Game",
         "GetPlayer",
         {0},
         [&] { return player; }},
        {"Float0 on a receiver",
         [&] { return Bits(CallNativeFloat0("ObjectReference", "GetPositionY", player)); },
         "ObjectReference",
         "GetPositionY",
         {player},
         [] { return Bits(-7.25f); }},
        {"Bool0 on a receiver",
         [&] { return uint32_t(CallNativeBool0("Actor", "IsInCombat", player)); },
         "Actor",
         "IsInCombat",
         {player},
         [] { return 1u; }},
        {"Value1 with a form identifier",
         [&] { return CallNativeValue1("Game", "GetForm", 0, 0x2001); },
         "Game",
         "GetForm",
         {0, 0x2001},
         [&] { return actor; }},
        {"Value4 with four floats",
         [&] { return CallNativeValue4("Game", "FindClosestActor", 0, 90.f, 210.f, 0.5f, 1800.f); },
         "Game",
         "FindClosestActor",
         {0, Bits(90.f), Bits(210.f), Bits(0.5f), Bits(1800.f)},
         [&] { return actor; }},
    };
    // The lambdas capture by reference and run only in the loop, so setting this after the table
    // still takes effect for the IsInCombat row.
    world.inCombat = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.ClearEvents();
        const uint32_t result = c.call();
        const auto calls = Calls();
        // An ASSERT leaves the whole test, not just the row; without it calls[0] could index an
        // empty vector.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].className, c.className);
        EXPECT_EQ(calls[0].functionName, c.functionName);
        ASSERT_EQ(calls[0].count, int(c.cells.size()));
        for (size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(calls[0].cells[i], c.cells[i]) << "cell " << i;
        // The plugin's own count must agree with the one the engine recorded.
        EXPECT_EQ(NativeArgCount, int(c.cells.size()));
        EXPECT_EQ(result, c.expected());
    }
}

// The argument cells are shared by successive calls. Value4 fills cells 0 to 4; Value0 then
// rewrites cell 0 and the count alone, so the four floats remain but lie beyond the count of 1.
TEST_F(NativeCallTest, ShorterCallLeavesHigherCellsAsTheyWere) {
    CallNativeValue4("Game", "FindClosestActor", 0, 1.f, 2.f, 3.f, 4.f);
    CallNativeValue0("Game", "GetPlayer", 0);
    EXPECT_EQ(NativeArgCount, 1);
    EXPECT_EQ(NativeArgs[0], 0u);
    EXPECT_EQ(NativeArgs[1], Bits(1.f));
    EXPECT_EQ(NativeArgs[2], Bits(2.f));
    EXPECT_EQ(NativeArgs[3], Bits(3.f));
    EXPECT_EQ(NativeArgs[4], Bits(4.f));
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].count, 1) << "the engine is told to read only the receiver";
}

// With inCombat false and 0x00000100 in the high bytes, the result is nonzero as a whole while its
// low byte is 0, and it must read as false. A test of all 32 bits would fail here.
TEST_F(NativeCallTest, BooleanIsTheLowOrderByteOnly) {
    struct Case {
        const char* name;
        bool inCombat;
        uint32_t highBytes;
        bool expected;
    };
    const Case cases[] = {
        {"false, other bytes clear", false, 0, false},
        {"false, other bytes set", false, 0xFFFFFF00u, false},
        {"false, only the second byte set", false, 0x00000100u, false},
        {"true, other bytes clear", true, 0, true},
        {"true, other bytes set", true, 0xABCDEF00u, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.inCombat = c.inCombat;
        world.boolHighBytes = c.highBytes;
        EXPECT_EQ(CallNativeBool0("Actor", "IsInCombat", player), c.expected);
    }
}

// Bits are compared, not floats: a NaN is unequal to itself, and -0.0 equals 0.0, so == would
// reject a right result or miss a lost sign. Each value travels as a result, as a plain argument
// and beside a text argument.
TEST_F(NativeCallTest, FloatsTravelAsTheirExactBitPatterns) {
    const float cases[] = {0.1f,
                           -0.0f,
                           std::numeric_limits<float>::denorm_min(),
                           -3.4028235e38f,
                           std::nextafter(45.0f, 46.0f),
                           sim::BitsToFloat(0x7FC12345u)}; // a NaN with a payload
    for (float value : cases) {
        SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << Bits(value));
        world.Player().position.x = value;
        EXPECT_EQ(Bits(CallNativeFloat0("ObjectReference", "GetPositionX", player)), Bits(value));
        // Drops the GetPositionX call, so that the search is the one call counted below.
        world.ClearEvents();
        CallNativeValue4("Game", "FindClosestActor", 0, value, value, value, value);
        ASSERT_EQ(Calls().size(), 1u);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(Calls()[0].cells[size_t(i)], Bits(value)) << "cell " << i;
        ForceActorValueByName(actor, "block", value);
        EXPECT_EQ(Bits(world.FindByHandle(actor)->values["block"]), Bits(value));
    }
}

// Five text calls of three events each give the 15 expected. The repeated percentage reads would
// show a handle being reused.
TEST_F(NativeCallTest, TextArgumentIsTheAddressOfACellHoldingAFreshHandle) {
    const float onehanded = GetActorValueByName(actor, "onehanded");
    EXPECT_EQ(onehanded, 42.5f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetActorValuePercentageByName(actor, "health"), 0.25f);
    ForceActorValueByName(actor, "block", 61.0f);
    EXPECT_EQ(world.FindByHandle(actor)->values["block"], 61.0f);

    // Each text call creates a host string, makes one call naming the text through
    // cell 1, and frees that handle.
    const std::vector<Event>& e = world.events;
    ASSERT_EQ(e.size(), 15u);
    std::vector<uint32_t> handles;
    for (size_t i = 0; i < e.size(); i += 3) {
        SCOPED_TRACE(testing::Message() << "text call " << i / 3);
        ASSERT_EQ(e[i].kind, EventKind::StringCreate);
        ASSERT_EQ(e[i + 1].kind, EventKind::Call);
        ASSERT_EQ(e[i + 2].kind, EventKind::StringFree);
        EXPECT_EQ(e[i + 2].handle, e[i].handle) << "the free takes the handle itself";
        EXPECT_EQ(e[i + 1].text, e[i].text) << "cell 1 pointed at a cell holding the handle";
        EXPECT_NE(e[i + 1].cells[1], e[i].handle) << "cell 1 is an address, not the handle";
        EXPECT_EQ(e[i + 1].cells[0], actor);
        for (uint32_t earlier : handles)
            EXPECT_NE(e[i].handle, earlier) << "a handle served two calls";
        handles.push_back(e[i].handle);
    }
    // Text call k has its engine call at index 3k + 1: the first at 1, the second at 4, the fifth
    // at 13. The last sends three cells: receiver, address of the text's cell, value.
    EXPECT_EQ(e[1].functionName, "GetActorValue");
    EXPECT_EQ(e[4].functionName, "GetActorValuePercentage");
    EXPECT_EQ(e[13].functionName, "ForceActorValue");
    EXPECT_EQ(e[13].count, 3);
    EXPECT_EQ(e[13].cells[2], Bits(61.0f));
}

TEST_F(NativeCallTest, PrintNoteGoesToTheDebuggerThenOnScreen) {
    PrintNote("Be Careful!");
    const std::vector<Event>& e = world.events;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].kind, EventKind::Debug);
    EXPECT_EQ(e[0].text, "Be Careful!") << "unchanged, with no line end added";
    EXPECT_EQ(e[1].kind, EventKind::StringCreate);
    EXPECT_EQ(e[1].text, "Be Careful!");
    ASSERT_EQ(e[2].kind, EventKind::Call);
    EXPECT_EQ(e[2].className, "Debug");
    EXPECT_EQ(e[2].functionName, "Notification");
    EXPECT_EQ(e[2].count, 2);
    EXPECT_EQ(e[2].cells[0], 0u);
    EXPECT_EQ(e[2].text, "Be Careful!");
    EXPECT_EQ(e[3].kind, EventKind::StringFree);
    EXPECT_EQ(e[3].handle, e[1].handle);
}

// 1023 characters and the terminating null take 1024 bytes, so a text of 1024 loses its last
// character.
TEST_F(NativeCallTest, OverlongNoteIsCutTo1023Characters) {
    struct Case {
        const char* name;
        size_t length;
        size_t shown;
    };
    const Case cases[] = {
        {"exact fit", 1023, 1023}, {"one over", 1024, 1023}, {"far over", 5000, 1023}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.ClearEvents();
        const std::string text(c.length, 'x');
        // The text goes in as an argument, so the limit is tested on the formatted result and not
        // on the format string.
        PrintNote("%s", text.c_str());
        ASSERT_EQ(world.events.size(), 4u);
        EXPECT_EQ(world.events[0].text, std::string(c.shown, 'x'));
        // Event 0 is the debugger output and event 2 the on-screen call; both must carry the same
        // cut text.
        EXPECT_EQ(world.events[2].text, std::string(c.shown, 'x'));
    }
}

TEST(FormatText, TerminatesWhatDoesNotFit) {
    char buffer[TextBufferSize];
    // Leaves no zero byte in the buffer, so the strlen below can stop inside it only at a
    // terminator that FormatTextV wrote.
    std::memset(buffer, '#', sizeof buffer);
    auto format = [&](const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        FormatTextV(buffer, fmt, args);
        va_end(args);
    };
    const std::string longText(2000, 'y');
    format("%s", longText.c_str());
    EXPECT_EQ(std::strlen(buffer), TextBufferSize - 1);
    // The buffer still holds the long text, so "7-ok" compares equal only if a terminator directly
    // follows it.
    format("%d-%s", 7, "ok");
    EXPECT_STREQ(buffer, "7-ok");
}

} // namespace
