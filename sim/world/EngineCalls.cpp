// The engine's Nativecall: each script function the plugin may call, answered from
// the world and recorded as a Call event; a call the game would not take is an Error.
#include "sim/world/World.h"

#include <algorithm>
#include <string>

namespace sim {

// One call being answered: its cells, its answer, and the first problem with it.
class EngineCall {
  public:
    EngineCall(World& world, Event& call, int argCount, uint32_t* args, uint32_t* result)
        : world(world), call(call), argCount(argCount), args(args), result_(result) {}

    // Names the call as "Class.Function", for the texts of problems.
    std::string Name() const {
        return std::string(call.className) + "." + std::string(call.functionName);
    }
    // The call must use `count` cells.
    bool Expect(int count) {
        if (argCount == count)
            return true;
        Refuse(" takes " + std::to_string(count) + " cells, got " + std::to_string(argCount));
        return false;
    }
    // Returns the actor of the first cell; the call is then about it.
    SimActor* Receiver() {
        SimActor* actor = world.FindByHandle(args[0]);
        if (actor != nullptr) {
            call.actorName = *actor->name.base;
            call.actorNumber = actor->name.number;
        } else
            Refuse(" on an unknown receiver " + std::to_string(args[0]));
        return actor;
    }
    // Returns the live host string whose handle the second cell points at.
    const std::string* Text() {
        const std::string* t = world.ArgText(args[1]);
        if (t != nullptr)
            call.text = *t;
        else
            Refuse(" given no live host string");
        return t;
    }
    void Give(uint32_t value) {
        *result_ = value;
        call.result = value;
        call.hasResult = true;
    }
    void GiveFloat(float value) { Give(FloatToBits(value)); }
    // The world's answers that it keeps to itself.
    float RealTime() { return world.RealTime(); }
    float ReadHealth(SimActor& actor) { return world.ReadHealth(actor); }
    void Problem(const std::string& text) {
        if (problem.empty())
            problem = text;
    }
    // Records a problem of this call: "Class.Function" and what is wrong. It stays out of
    // line, so that the answers without a problem stay short.
    [[gnu::noinline, gnu::cold]] void Refuse(const std::string& what) { Problem(Name() + what); }

    World& world;
    Event& call;
    const int argCount;
    uint32_t* const args;
    std::string problem;

  private:
    uint32_t* result_;
};

namespace {

void GetPlayer(EngineCall& c) {
    if (c.Expect(1))
        c.Give(c.world.Actors().empty() ? 0 : c.world.Player().handle);
}

void IsInCombat(EngineCall& c) {
    if (!c.Expect(1))
        return;
    SimActor* actor = c.Receiver();
    const bool fighting =
        actor != nullptr && actor == &c.world.Player() && c.world.combatAt(c.world.nowMs);
    c.Give((fighting ? 1u : 0u) | (c.world.boolHighBytes & 0xFFFFFF00u));
}

void GetCurrentRealTime(EngineCall& c) {
    if (c.Expect(1))
        c.GiveFloat(c.RealTime());
}

void GetPosition(EngineCall& c) {
    if (!c.Expect(1))
        return;
    if (SimActor* actor = c.Receiver()) {
        const ScriptFunction axis = c.call.function;
        c.GiveFloat(axis == ScriptFunction::GetPositionX   ? actor->position.x
                    : axis == ScriptFunction::GetPositionY ? actor->position.y
                                                           : actor->position.z);
    }
}

void FindClosestActor(EngineCall& c) {
    if (!c.Expect(5))
        return;
    const float x = BitsToFloat(c.args[1]), y = BitsToFloat(c.args[2]), z = BitsToFloat(c.args[3]),
                radius = BitsToFloat(c.args[4]);
    const uint32_t found = c.world.FindClosestActor(x, y, z, radius);
    c.Give(found);
    if (c.world.checkSpatialIndex && c.world.SpatialIndexEnabled()) {
        const uint32_t plain = c.world.FindClosestActorLinear(x, y, z, radius);
        if (plain != found)
            c.Problem("the spatial index found " + std::to_string(found) +
                      " where the plain scan finds " + std::to_string(plain));
    }
}

void GetForm(EngineCall& c) {
    if (!c.Expect(2))
        return;
    // Most of a sweep's look-ups are of empty roster cells: form id 0, which names nobody.
    const SimActor* actor = c.args[1] != 0 ? c.world.FindByFormId(c.args[1]) : nullptr;
    c.Give(actor != nullptr ? actor->handle : 0);
}

void GetFormID(EngineCall& c) {
    if (!c.Expect(1))
        return;
    SimActor* actor = c.world.FindByHandle(c.args[0]);
    c.Give(actor != nullptr ? actor->formId : 0);
}

void GetActorValue(EngineCall& c) {
    if (!c.Expect(2))
        return;
    SimActor* actor = c.Receiver();
    const std::string* t = c.Text();
    if (actor == nullptr || t == nullptr)
        return;
    const std::string key = ToLower(*t);
    if (c.call.function == ScriptFunction::GetActorValuePercentage)
        c.GiveFloat(key == "health" ? c.ReadHealth(*actor) : 1.0f);
    else
        c.GiveFloat(actor->values[key]);
}

void ForceActorValue(EngineCall& c) {
    if (!c.Expect(3))
        return;
    SimActor* actor = c.Receiver();
    const std::string* t = c.Text();
    if (actor != nullptr && t != nullptr)
        actor->values[ToLower(*t)] = BitsToFloat(c.args[2]);
}

void Notification(EngineCall& c) {
    if (c.Expect(2))
        c.Text();
}

// The handler of each script function, by id.
using Handler = void (*)(EngineCall&);
constexpr Handler Handlers[ScriptFunctionCount] = {
    nullptr,            // Unknown
    GetPlayer,          // Game.GetPlayer
    IsInCombat,         // Actor.IsInCombat
    GetCurrentRealTime, // Utility.GetCurrentRealTime
    GetPosition,        // ObjectReference.GetPositionX
    GetPosition,        // ObjectReference.GetPositionY
    GetPosition,        // ObjectReference.GetPositionZ
    FindClosestActor,   // Game.FindClosestActor
    GetForm,            // Game.GetForm
    GetFormID,          // Form.GetFormID
    GetActorValue,      // Actor.GetActorValue
    GetActorValue,      // Actor.GetActorValuePercentage
    ForceActorValue,    // Actor.ForceActorValue
    Notification,       // Debug.Notification
};

// The first `count` cells, one by one: a loop would become a call of the C runtime's
// memmove, which costs more than the copy of a few cells.
void CopyCells(std::array<uint32_t, MaxCells>& to, const uint32_t* from, int count) {
    static_assert(MaxCells == 8, "a case for each count");
    switch (count) {
    case 8:
        to[7] = from[7];
        [[fallthrough]];
    case 7:
        to[6] = from[6];
        [[fallthrough]];
    case 6:
        to[5] = from[5];
        [[fallthrough]];
    case 5:
        to[4] = from[4];
        [[fallthrough]];
    case 4:
        to[3] = from[3];
        [[fallthrough]];
    case 3:
        to[2] = from[2];
        [[fallthrough]];
    case 2:
        to[1] = from[1];
        [[fallthrough]];
    case 1:
        to[0] = from[0];
        [[fallthrough]];
    default:
        break;
    }
}

} // namespace

const std::string* World::ArgText(uint32_t cellAddress) {
    if (cellAddress == 0)
        return nullptr;
    // A text argument is the address of a cell that holds a live host string handle.
    const uint32_t handle = *reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(cellAddress));
    auto it = liveStrings_.find(handle);
    return it == liveStrings_.end() ? nullptr : &it->second;
}

void World::ScriptHealthReads(const SimActor& actor, std::vector<float> reads) {
    healthReads_[actor.handle] = std::deque<float>(reads.begin(), reads.end());
}

float World::ReadHealth(SimActor& actor) {
    if (!healthReads_.empty()) {
        const auto scripted = healthReads_.find(actor.handle);
        if (scripted != healthReads_.end() && !scripted->second.empty()) {
            const float value = scripted->second.front();
            scripted->second.pop_front();
            return value;
        }
    }
    return actor.health;
}

float World::RealTime() {
    if (!realTimeReads.empty()) {
        const float value = realTimeReads.front();
        realTimeReads.pop_front();
        return value;
    }
    return static_cast<float>(realTimeOffsetSeconds + nowMs / 1000.0);
}

void World::Nativecall(const char* className, const char* functionName, int argCount,
                       uint32_t* args, uint32_t* result) {
    ++callCount_;
    const CallName& name = callNames_.Find(className, functionName);
    Event call;
    call.kind = EventKind::Call;
    call.function = name.function;
    call.className = name.className;
    call.functionName = name.functionName;
    call.count = argCount;
    CopyCells(call.cells, args, std::clamp(argCount, 0, MaxCells));

    EngineCall answer(*this, call, argCount, args, result);
    if (const Handler handler = Handlers[static_cast<int>(name.function)])
        handler(answer);
    else
        answer.Problem("no script function " + answer.Name());
    std::string problem = std::move(answer.problem);
    Record(std::move(call));
    if (!problem.empty())
        Error(problem);
}

} // namespace sim
