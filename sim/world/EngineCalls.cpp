// The engine's Nativecall: each script function the plugin may call, answered from
// the world and recorded as a Call event; a call the game would not take is an Error.
#include "sim/world/World.h"

#include <algorithm>
#include <string>

namespace sim {

const std::string* World::ArgText(uint32_t cellAddress) {
    if (cellAddress == 0)
        return nullptr;
    // A text argument is the address of a cell that holds a live host string handle.
    const uint32_t handle = *reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(cellAddress));
    auto it = liveStrings_.find(handle);
    return it == liveStrings_.end() ? nullptr : &it->second;
}

float World::ReadHealth(SimActor& actor) {
    if (!actor.healthReads.empty()) {
        const float value = actor.healthReads.front();
        actor.healthReads.pop_front();
        return value;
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
    Event call;
    call.kind = EventKind::Call;
    call.className = className ? className : "";
    call.functionName = functionName ? functionName : "";
    call.count = argCount;
    const int kept = std::clamp(argCount, 0, MaxCells);
    for (int i = 0; i < kept; ++i)
        call.cells[static_cast<size_t>(i)] = args[i];

    const std::string name = call.className + "." + call.functionName;
    std::string problem;
    auto expect = [&](int count) {
        if (argCount != count)
            problem = name + " takes " + std::to_string(count) + " cells, got " +
                      std::to_string(argCount);
        return argCount == count;
    };
    auto receiver = [&]() -> SimActor* {
        SimActor* actor = FindByHandle(args[0]);
        if (actor == nullptr && problem.empty())
            problem = name + " on an unknown receiver " + std::to_string(args[0]);
        else if (actor != nullptr)
            call.detail = actor->name;
        return actor;
    };
    auto text = [&]() -> const std::string* {
        const std::string* t = ArgText(args[1]);
        if (t == nullptr && problem.empty())
            problem = name + " given no live host string";
        else if (t != nullptr)
            call.text = *t;
        return t;
    };
    auto give = [&](uint32_t value) {
        *result = value;
        call.result = value;
        call.hasResult = true;
    };
    auto giveFloat = [&](float value) { give(FloatToBits(value)); };

    if (name == "Game.GetPlayer") {
        if (expect(1))
            give(actors_.empty() ? 0 : Player().handle);
    } else if (name == "Actor.IsInCombat") {
        if (expect(1)) {
            SimActor* actor = receiver();
            const bool fighting = actor != nullptr && actor == &Player() && combatAt(nowMs);
            give((fighting ? 1u : 0u) | (boolHighBytes & 0xFFFFFF00u));
        }
    } else if (name == "Utility.GetCurrentRealTime") {
        if (expect(1))
            giveFloat(RealTime());
    } else if (name == "ObjectReference.GetPositionX" || name == "ObjectReference.GetPositionY" ||
               name == "ObjectReference.GetPositionZ") {
        if (expect(1)) {
            if (SimActor* actor = receiver()) {
                const char axis = call.functionName.back();
                giveFloat(axis == 'X'   ? actor->position.x
                          : axis == 'Y' ? actor->position.y
                                        : actor->position.z);
            }
        }
    } else if (name == "Game.FindClosestActor") {
        if (expect(5)) {
            const float x = BitsToFloat(args[1]), y = BitsToFloat(args[2]),
                        z = BitsToFloat(args[3]), radius = BitsToFloat(args[4]);
            const uint32_t found = FindClosestActor(x, y, z, radius);
            give(found);
            if (checkSpatialIndex && SpatialIndexEnabled()) {
                const uint32_t plain = FindClosestActorLinear(x, y, z, radius);
                if (plain != found)
                    problem = "the spatial index found " + std::to_string(found) +
                              " where the plain scan finds " + std::to_string(plain);
            }
        }
    } else if (name == "Game.GetForm") {
        if (expect(2)) {
            SimActor* actor = FindByFormId(args[1]);
            give(args[1] != 0 && actor != nullptr ? actor->handle : 0);
        }
    } else if (name == "Form.GetFormID") {
        if (expect(1)) {
            SimActor* actor = FindByHandle(args[0]);
            give(actor != nullptr ? actor->formId : 0);
        }
    } else if (name == "Actor.GetActorValue" || name == "Actor.GetActorValuePercentage") {
        if (expect(2)) {
            SimActor* actor = receiver();
            const std::string* t = text();
            if (actor != nullptr && t != nullptr) {
                const std::string key = ToLower(*t);
                if (call.functionName == "GetActorValuePercentage")
                    giveFloat(key == "health" ? ReadHealth(*actor) : 1.0f);
                else
                    giveFloat(actor->values[key]);
            }
        }
    } else if (name == "Actor.ForceActorValue") {
        if (expect(3)) {
            SimActor* actor = receiver();
            const std::string* t = text();
            if (actor != nullptr && t != nullptr)
                actor->values[ToLower(*t)] = BitsToFloat(args[2]);
        }
    } else if (name == "Debug.Notification") {
        if (expect(2))
            text();
    } else {
        problem = "no script function " + name;
    }

    Record(call);
    if (!problem.empty())
        Error(problem);
}

} // namespace sim
