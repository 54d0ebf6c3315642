// The simulated game behind the stand-in engine: clock, player, actors, combat,
// host strings, and a record of everything the plugin asked of it.
//
// Linked into the unit tests as the in-process fake engine and into the stand-in
// ScriptDragon.dll, so that both see the same game.
//
// World.cpp defines the class but for two parts: Nativecall and the scripted answers
// it gives (EngineCalls.cpp), and SetKey, which talks to the platform (WorldKeys.cpp).
#pragma once

#include "sim/events/Event.h"
#include "sim/world/CallNames.h"
#include "sim/world/SimActor.h"
#include "sim/world/SpatialGrid.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim {

class EngineCall;

class World {
  public:
    World();

    // --- The game's contents -------------------------------------------------
    SimActor& AddPlayer(const std::string& name, uint32_t formId, Vec3 position);
    SimActor& AddActor(const std::string& name, uint32_t formId, Vec3 position);
    // A crowd's members share the name of their crowd (ActorName).
    SimActor& AddActor(ActorName name, uint32_t formId, Vec3 position);
    SimActor& Player() { return actors_.front(); }
    // The player first. A deque, so that a reference from AddActor stays good
    // while more actors are added.
    std::deque<SimActor>& Actors() { return actors_; }
    const std::deque<SimActor>& Actors() const { return actors_; }
    SimActor* FindByHandle(uint32_t handle);
    SimActor* FindByFormId(uint32_t formId);
    const SimActor* FindByHandle(uint32_t handle) const;
    const SimActor* FindByFormId(uint32_t formId) const;
    // With the spatial index on, positions must change only through MoveActor.
    // Both record the change (ActorMoves, HealthChanges) when there is one.
    void MoveActor(SimActor& actor, Vec3 position);
    void SetHealth(SimActor& actor, float health);

    // --- Spatial index -----------------------------------------------------------
    // A uniform grid over x and y, so that FindClosestActor looks only at the actors
    // near the point. Off by default: the plain scan is then used.
    void EnableSpatialIndex(double cellSize = 900.0);
    bool SpatialIndexEnabled() const { return grid_.has_value(); }
    // Answer every FindClosestActor both ways and record an Error where they differ.
    bool checkSpatialIndex = false;

    // --- Scripted answers -----------------------------------------------------
    // Whether the player is in combat at a given simulated time; defaults to `inCombat`.
    std::function<bool(double timeMs)> combatAt;
    bool inCombat = false;
    // Answers for the next GetCurrentRealTime reads; when empty, the clock in seconds.
    std::deque<float> realTimeReads;
    double realTimeOffsetSeconds = 0; // real time at simulated time 0
    // Bits written above the boolean's low-order byte, as a sloppy engine might.
    uint32_t boolHighBytes = 0;
    // Answers for the actor's next health reads, one consumed per read, before its
    // `health`. Kept beside the actors, not in them: few actors are ever scripted so.
    void ScriptHealthReads(const SimActor& actor, std::vector<float> reads);

    // --- Clock ---------------------------------------------------------------
    double nowMs = 0;
    double frameMs = 1000.0 / 60.0; // what WaitMs(0) advances
    uint64_t passes = 0;            // completed passes: WaitMs(0) calls
    // Runs after every wait, once the clock has moved (scripted world events).
    std::function<void(World&)> afterWait;
    // Scripted events by simulated time, run by the first wait that reaches them.
    void At(double timeMs, std::function<void(World&)> action);
    uint32_t lastWaitMs = 0; // the milliseconds of the wait now running or last run

    // --- Keyboard ------------------------------------------------------------
    // Sets the key down or up for the calling thread (SetKeyboardState), which must be
    // the thread that polls it: the script thread, inside a wait. Records a Note.
    void SetKey(uint8_t virtualKey, bool down);
    // The key goes down at the first wait that reaches `atMs` and comes up once `holdMs`
    // have passed and the script thread has begun at least one pass while it was down,
    // so that a pass polling the key sees every press.
    void ScheduleKeyPress(uint8_t virtualKey, double atMs, double holdMs);

    // --- The engine's entry points ------------------------------------------
    void Nativecall(const char* className, const char* functionName, int argCount, uint32_t* args,
                    uint32_t* result);
    void WaitMs(uint32_t ms);
    uint32_t StringCreate(const char* text);
    void StringFree(uint32_t handle);
    void RegisterPlugin(const void* module);

    // --- What the host saw ---------------------------------------------------
    void RecordDebug(const std::string& text);
    void RecordMessageBox(const std::string& caption, const std::string& text);
    void RecordNote(const std::string& text);
    // A misuse seen outside a call (by the engine around the world): an Error event.
    void RecordError(const std::string& text) { Error(text); }
    // A Note with a topic (NoteTopic) and a value.
    void RecordNote(const std::string& topic, const std::string& text, int32_t value);

    // --- The record ------------------------------------------------------------
    // Stamps the event with the pass and the clock, hands it to onEvent and keeps it
    // (when recordEvents).
    void Record(Event&& event);
    std::vector<Event> events;
    bool recordEvents = true;
    // Called with every event as it is recorded, also when events are not kept.
    std::function<void(const Event&)> onEvent;
    const std::map<uint32_t, std::string>& LiveStrings() const { return liveStrings_; }
    uint64_t ErrorCount() const { return errorCount_; }
    uint64_t CallCount() const { return callCount_; }
    void ClearEvents() { events.clear(); }

    // The actor nearest to the point within the radius (3-D distance), or 0; of
    // actors at the same distance, the one added first.
    uint32_t FindClosestActor(float x, float y, float z, float radius) const;
    uint32_t FindClosestActorLinear(float x, float y, float z, float radius) const;

  private:
    friend class EngineCall; // answers Nativecall (EngineCalls.cpp)
    void Error(const std::string& text);
    const std::string* ArgText(uint32_t cellAddress);
    float ReadHealth(SimActor& actor);
    float RealTime();
    void RunDue();

    // Handles are handed out in steps from FirstHandle, in the order actors are added:
    // an actor's handle is its place.
    static constexpr uint32_t FirstHandle = 0x0A000000, HandleStep = 0x10;
    size_t IndexOf(uint32_t handle) const;

    size_t IndexOfForm(uint32_t formId) const; // actors_.size() for none

    std::deque<SimActor> actors_;
    std::unordered_map<uint32_t, std::deque<float>> healthReads_; // by handle
    std::unordered_map<uint32_t, uint32_t> byFormId_;
    // A sweep asks for the roster's few form ids at every sample, 49 a time: the last
    // answer for each of 64 slots is kept, and all are forgotten when an actor is added.
    struct RecentForm {
        uint32_t formId = 0;
        size_t index = 0;
        uint64_t generation = 0;
    };
    mutable std::array<RecentForm, 64> recentForms_{};
    uint64_t formGeneration_ = 1;
    CallNames callNames_;
    std::map<uint32_t, std::string> liveStrings_;
    struct KeyPress {
        uint8_t key;
        double releaseMs;
        uint64_t passAtDown; // the pass whose start first polls the key
        bool down;
    };
    void RunKeyPresses(uint64_t passAtEntry);

    std::vector<KeyPress> keyPresses_;
    std::optional<SpatialGrid> grid_;
    uint32_t nextString_ = 0x5100;
    std::multimap<double, std::function<void(World&)>> scheduled_;
    uint64_t errorCount_ = 0;
    uint64_t callCount_ = 0;
};

} // namespace sim
