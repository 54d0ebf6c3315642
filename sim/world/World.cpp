#include "sim/world/World.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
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

World::World() {
    combatAt = [this](double) { return inCombat; };
}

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
    const uint32_t index = static_cast<uint32_t>(actors_.size());
    byHandle_[actor.handle] = index;
    byFormId_[formId] = index;
    actors_.push_back(std::move(actor));
    if (SpatialIndexEnabled()) {
        const int64_t key = GridKey(position.x, position.y);
        (key == OffGrid ? offGrid_ : grid_[key]).push_back(index);
    }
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

const SimActor* World::FindByHandle(uint32_t handle) const {
    auto it = byHandle_.find(handle);
    return it == byHandle_.end() ? nullptr : &actors_[it->second];
}

const SimActor* World::FindByFormId(uint32_t formId) const {
    auto it = byFormId_.find(formId);
    return it == byFormId_.end() ? nullptr : &actors_[it->second];
}

namespace {

// Grid keys: the cell's two indices; coordinates beyond this (or not finite) go to a
// list that every query scans.
constexpr double GridLimit = 1.0e9;
constexpr int64_t OffGridKey = std::numeric_limits<int64_t>::min();

bool Finite(double v) {
    return std::isfinite(v) && std::fabs(v) < GridLimit;
}

int64_t CellKey(int64_t ix, int64_t iy) {
    return (ix << 32) ^ (iy & 0xFFFFFFFF);
}

double Distance(const Vec3& p, float x, float y, float z) {
    const double dx = double(p.x) - x;
    const double dy = double(p.y) - y;
    const double dz = double(p.z) - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void RemoveIndex(std::vector<uint32_t>& cell, uint32_t index) {
    auto it = std::find(cell.begin(), cell.end(), index);
    if (it != cell.end()) {
        *it = cell.back();
        cell.pop_back();
    }
}

} // namespace

const int64_t World::OffGrid = OffGridKey;

int64_t World::GridKey(float x, float y) const {
    if (!Finite(x) || !Finite(y))
        return OffGrid;
    const int64_t ix = static_cast<int64_t>(std::floor(double(x) / gridCell_));
    const int64_t iy = static_cast<int64_t>(std::floor(double(y) / gridCell_));
    return CellKey(ix, iy);
}

void World::EnableSpatialIndex(double cellSize) {
    gridCell_ = cellSize;
    grid_.clear();
    offGrid_.clear();
    for (uint32_t i = 0; i < actors_.size(); ++i) {
        const int64_t key = GridKey(actors_[i].position.x, actors_[i].position.y);
        (key == OffGrid ? offGrid_ : grid_[key]).push_back(i);
    }
}

void World::MoveActor(SimActor& actor, Vec3 position) {
    if (SpatialIndexEnabled()) {
        const int64_t from = GridKey(actor.position.x, actor.position.y);
        const int64_t to = GridKey(position.x, position.y);
        if (from != to) {
            const uint32_t index = byHandle_.at(actor.handle);
            if (from == OffGrid)
                RemoveIndex(offGrid_, index);
            else {
                auto cell = grid_.find(from);
                if (cell != grid_.end()) {
                    RemoveIndex(cell->second, index);
                    if (cell->second.empty())
                        grid_.erase(cell);
                }
            }
            (to == OffGrid ? offGrid_ : grid_[to]).push_back(index);
        }
    }
    actor.position = position;
}

void World::At(double timeMs, std::function<void(World&)> action) {
    scheduled_.emplace(timeMs, std::move(action));
}

uint32_t World::FindClosestActor(float x, float y, float z, float radius) const {
    return SpatialIndexEnabled() ? FindClosestActorGrid(x, y, z, radius)
                                 : FindClosestActorLinear(x, y, z, radius);
}

uint32_t World::FindClosestActorGrid(float x, float y, float z, float radius) const {
    // A point or radius the grid cannot cover is answered by the plain scan.
    if (!Finite(x) || !Finite(y) || !Finite(radius) || !(radius >= 0) ||
        std::fabs(double(x)) + radius >= GridLimit || std::fabs(double(y)) + radius >= GridLimit)
        return FindClosestActorLinear(x, y, z, radius);
    uint32_t bestIndex = std::numeric_limits<uint32_t>::max();
    double bestDistance = std::numeric_limits<double>::infinity();
    auto consider = [&](uint32_t index) {
        const double distance = Distance(actors_[index].position, x, y, z);
        if (distance <= radius &&
            (distance < bestDistance || (distance == bestDistance && index < bestIndex))) {
            bestIndex = index;
            bestDistance = distance;
        }
    };
    const int64_t x0 = static_cast<int64_t>(std::floor((double(x) - radius) / gridCell_));
    const int64_t x1 = static_cast<int64_t>(std::floor((double(x) + radius) / gridCell_));
    const int64_t y0 = static_cast<int64_t>(std::floor((double(y) - radius) / gridCell_));
    const int64_t y1 = static_cast<int64_t>(std::floor((double(y) + radius) / gridCell_));
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<int64_t>(grid_.size()) * 4) {
        // The square covers more cells than are filled: visit the filled ones.
        for (const auto& [key, cell] : grid_) {
            const int64_t ix = key >> 32;
            const int64_t iy = static_cast<int32_t>(key & 0xFFFFFFFF);
            if (ix >= x0 && ix <= x1 && iy >= y0 && iy <= y1)
                for (uint32_t index : cell)
                    consider(index);
        }
    } else {
        for (int64_t ix = x0; ix <= x1; ++ix)
            for (int64_t iy = y0; iy <= y1; ++iy) {
                auto cell = grid_.find(CellKey(ix, iy));
                if (cell != grid_.end())
                    for (uint32_t index : cell->second)
                        consider(index);
            }
    }
    for (uint32_t index : offGrid_)
        consider(index);
    return bestIndex == std::numeric_limits<uint32_t>::max() ? 0 : actors_[bestIndex].handle;
}

uint32_t World::FindClosestActorLinear(float x, float y, float z, float radius) const {
    uint32_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const SimActor& actor : actors_) {
        const double distance = Distance(actor.position, x, y, z);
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
    lastWaitMs = ms;
    const uint64_t passAtEntry = passes;
    nowMs += ms == 0 ? frameMs : double(ms);
    if (ms == 0)
        ++passes;
    RunDue();
    RunKeyPresses(passAtEntry);
    if (afterWait)
        afterWait(*this);
}

void World::ScheduleKeyPress(uint8_t virtualKey, double atMs, double holdMs) {
    At(atMs, [virtualKey, atMs, holdMs](World& world) {
        world.SetKey(virtualKey, true);
        // A pass polls the key at its start, right after the WaitMs(0) that ends the pass
        // before. Down in a WaitMs(0): the pass now beginning sees it; down in a longer
        // wait, inside a pass: the next pass does.
        const uint64_t firstPoll = world.lastWaitMs == 0 ? world.passes : world.passes + 1;
        world.keyPresses_.push_back({virtualKey, atMs + holdMs, firstPoll, true});
    });
}

void World::RunKeyPresses(uint64_t passAtEntry) {
    // A wait that began in the pass of the first poll, or later, comes after that poll.
    for (size_t i = 0; i < keyPresses_.size();) {
        KeyPress& press = keyPresses_[i];
        if (press.down && nowMs >= press.releaseMs && passAtEntry >= press.passAtDown) {
            SetKey(press.key, false);
            keyPresses_.erase(keyPresses_.begin() + static_cast<std::ptrdiff_t>(i));
        } else
            ++i;
    }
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

void World::RecordNote(const std::string& topic, const std::string& text, int32_t value) {
    Event event;
    event.kind = EventKind::Note;
    event.detail = topic;
    event.text = text;
    event.result = static_cast<uint32_t>(value);
    event.hasResult = true;
    Record(std::move(event));
}

} // namespace sim
