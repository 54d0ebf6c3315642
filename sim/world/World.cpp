#include "sim/world/World.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace sim {

std::string ToLower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

float BitsToFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t FloatToBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

World::World() { combatAt = [this](double) { return inCombat; }; }

SimActor& World::AddPlayer(const std::string& name, uint32_t formId, Vec3 position) {
    if (!actors_.empty())
        Error("the world already has a player");
    return AddActor(name, formId, position);
}

SimActor& World::AddActor(const std::string& name, uint32_t formId, Vec3 position) {
    SimActor actor;
    actor.name = name;
    actor.formId = formId;
    actor.handle = nextHandle_;
    nextHandle_ += 0x10;
    actor.position = position;
    byHandle_[actor.handle] = actors_.size();
    byFormId_[formId] = actors_.size();
    actors_.push_back(std::move(actor));
    return actors_.back();
}

SimActor* World::FindByHandle(uint32_t handle) {
    auto it = byHandle_.find(handle);
    return it == byHandle_.end() ? nullptr : &actors_[it->second];
}

SimActor* World::FindByFormId(uint32_t formId) {
    auto it = byFormId_.find(formId);
    return it == byFormId_.end() ? nullptr : &actors_[it->second];
}

void World::MoveActor(SimActor& actor, Vec3 position) { actor.position = position; }

void World::At(double timeMs, std::function<void(World&)> action) {
    scheduled_.emplace(timeMs, std::move(action));
}

uint32_t World::FindClosestActor(float x, float y, float z, float radius) const {
    uint32_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const SimActor& actor : actors_) {
        const double dx = double(actor.position.x) - x;
        const double dy = double(actor.position.y) - y;
        const double dz = double(actor.position.z) - z;
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance <= radius && distance < bestDistance) {
            best = actor.handle;
            bestDistance = distance;
        }
    }
    return best;
}

void World::Record(Event event) {
    event.pass = passes;
    event.timeMs = nowMs;
    if (onEvent)
        onEvent(event);
    if (recordEvents)
        events.push_back(std::move(event));
}

void World::Error(const std::string& text) {
    ++errorCount_;
    Event event;
    event.kind = EventKind::Error;
    event.text = text;
    Record(std::move(event));
}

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
                giveFloat(axis == 'X' ? actor->position.x
                                      : axis == 'Y' ? actor->position.y : actor->position.z);
            }
        }
    } else if (name == "Game.FindClosestActor") {
        if (expect(5))
            give(FindClosestActor(BitsToFloat(args[1]), BitsToFloat(args[2]),
                                  BitsToFloat(args[3]), BitsToFloat(args[4])));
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

void World::RunDue() {
    while (!scheduled_.empty() && scheduled_.begin()->first <= nowMs) {
        auto action = std::move(scheduled_.begin()->second);
        scheduled_.erase(scheduled_.begin());
        action(*this);
    }
}

void World::WaitMs(uint32_t ms) {
    Event wait;
    wait.kind = EventKind::Wait;
    wait.handle = ms;
    Record(std::move(wait));
    nowMs += ms == 0 ? frameMs : double(ms);
    if (ms == 0)
        ++passes;
    RunDue();
    if (afterWait)
        afterWait(*this);
}

uint32_t World::StringCreate(const char* text) {
    const uint32_t handle = nextString_;
    nextString_ += 4;
    liveStrings_[handle] = text ? text : "";
    Event event;
    event.kind = EventKind::StringCreate;
    event.handle = handle;
    event.text = liveStrings_[handle];
    Record(std::move(event));
    return handle;
}

void World::StringFree(uint32_t handle) {
    Event event;
    event.kind = EventKind::StringFree;
    event.handle = handle;
    auto it = liveStrings_.find(handle);
    const bool live = it != liveStrings_.end();
    if (live) {
        event.text = it->second;
        liveStrings_.erase(it);
    }
    Record(std::move(event));
    if (!live)
        Error("BSString_Free of a handle that is not live: " + std::to_string(handle));
}

void World::RegisterPlugin(const void* module) {
    Event event;
    event.kind = EventKind::Register;
    event.handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module));
    Record(std::move(event));
}

void World::RecordDebug(const std::string& text) {
    Event event;
    event.kind = EventKind::Debug;
    event.text = text;
    Record(std::move(event));
}

void World::RecordMessageBox(const std::string& caption, const std::string& text) {
    Event event;
    event.kind = EventKind::MessageBox;
    event.detail = caption;
    event.text = text;
    Record(std::move(event));
}

void World::RecordNote(const std::string& text) {
    Event event;
    event.kind = EventKind::Note;
    event.text = text;
    Record(std::move(event));
}

} // namespace sim
