// The record of a run: one Event for each thing that happened, in order. The first
// kinds are what the plugin and the host did and what the world scripted; the trace
// writes them. The kinds after them tell the consumers in this process (the account)
// what the world holds and how it changes, and never reach the trace.
#pragma once

#include "sim/events/RunFacts.h"
#include "sim/events/ScriptFunction.h"
#include "sim/events/Values.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sim {

enum class EventKind {
    Call,         // a Nativecall
    StringCreate, // BSString_Create
    StringFree,   // BSString_Free
    Wait,         // WaitMs
    Register,     // RegisterPlugin
    Debug,        // a text on the debugger output
    MessageBox,   // a message box the host saw
    Note,         // a scripted world event (combat begins, key pressed, file edited ...)
    Error,        // the plugin used the engine wrongly
    // In this process only:
    RunBegins,     // the scenario's facts (Event::run)
    ActorEnters,   // an actor of the world at the start (Event::actor)
    ActorMoves,    // the actor `handle` now stands at `position`
    HealthChanges, // the actor `handle` now has the health fraction `health`
};

// Whether trace.jsonl holds events of the kind.
constexpr bool IsTraced(EventKind kind) {
    return kind <= EventKind::Error;
}

// The topics of the notes that the world and the run record.
namespace NoteTopic {
constexpr const char* Combat = "combat";                // value 1: combat begins, 0: it ends
constexpr const char* Key = "key";                      // value: the key when down, 0 when up
constexpr const char* Settings = "settings";            // value: the settings file's state, as read
constexpr const char* Hotkey = "hotkey";                // value: the settings file's hotkey
constexpr const char* Edit = "edit";                    // value: the state after a hand edit
constexpr const char* StraySettings = "stray-settings"; // a Zarvok.ini in the current folder
constexpr const char* Interrupt = "interrupt";    // the run ends here: Ctrl-C, a console closed
constexpr const char* TraceEnded = "trace-ended"; // a replay's trace ended before the run did
} // namespace NoteTopic

constexpr int MaxCells = 8;

struct Event {
    EventKind kind = EventKind::Call;
    uint64_t pass = 0; // passes completed before this event (a pass ends with WaitMs(0))
    double timeMs = 0;
    // Call: the function, and the names the plugin called it by. The names are the
    // world's (the function table's, or kept by the world for a name it does not
    // know), so they stay good as long as the world does.
    ScriptFunction function = ScriptFunction::Unknown;
    std::string_view className, functionName;
    int count = 0;                          // Call: cells used
    std::array<uint32_t, MaxCells> cells{}; // Call: the first `count` cells as sent
    // Call: the actor it was about, by the world's name of it: the name, then the number
    // of a crowd's member after it (0: a named actor, which has none).
    std::string_view actorName;
    uint32_t actorNumber = 0;
    // Call: a host-string argument's text; Debug, Note, Error, MessageBox, StringCreate and
    // StringFree: their text; Register: the module's file name. Empty (nothing allocated)
    // for the other events.
    std::string text;
    std::string detail;  // MessageBox caption; Note topic
    uint32_t handle = 0; // StringCreate/StringFree handle; Wait milliseconds;
                         // ActorMoves/HealthChanges the actor
    uint32_t result = 0; // Call: result cell as returned; Note: its value
    bool hasResult = false;

    // For the consumers in this process only: the trace leaves these out.
    uint8_t virtualKey = 0;                  // Note "key": the key that went down or up
    Vec3 position;                           // ActorMoves
    float health = 0;                        // HealthChanges
    std::shared_ptr<const RunFacts> run;     // RunBegins
    std::shared_ptr<const ActorFacts> actor; // ActorEnters
};

} // namespace sim
