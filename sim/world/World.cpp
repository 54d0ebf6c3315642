/*
 * Holds the simulated game's actors, live strings, schedule and clock, and reports what happens to
 * them as events through Record. An actor's index in actors_ ties the rest together: its handle is
 * computed from it, and the form map and the optional grid store it, so actors are appended and
 * keep their places. WaitMs drives the run: it moves the clock, runs due actions, releases keys
 * and then calls afterWait. Closest-actor queries go to the grid when it covers them and to a
 * plain scan otherwise.
 */
#include "sim/world/World.h"

#include "sim/input/FilePath.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace sim {

// The default ignores the time it is given and reads inCombat at the moment of the call.
World::World() {
    combatAt = [this](double) { return inCombat; };
}

// The player is the actor at index 0, so it must be added first. A later call records an error and
// still adds the actor.
SimActor& World::AddPlayer(const std::string& name, uint32_t formId, Vec3 position) {
    if (!actors_.empty())
        Error("the world already has a player");
    return AddActor(name, formId, position);
}

SimActor& World::AddActor(const std::string& name, uint32_t formId, Vec3 position) {
    return AddActor(ActorName::Of(name), formId, position);
}

SimActor& World::AddActor(ActorName name, uint32_t formId, Vec3 position) {
    SimActor actor;
    actor.name = std::move(name);
    actor.formId = formId;
    const uint32_t index = static_cast<uint32_t>(actors_.size());
    actor.handle = FirstHandle + index * HandleStep;
    actor.position = position;
    // With a form id used twice, the later actor takes the entry; the earlier one is still found
    // by its handle. The new generation also drops remembered misses, which this actor may now
    // answer.
    byFormId_[formId] = index;
    ++formGeneration_;
    actors_.push_back(std::move(actor));
    if (grid_)
        grid_->Add(index, position);
    // The reference outlives later additions, since a deque's push_back does not move its
    // elements.
    return actors_.back();
}

// Undoes AddActor's sum: FirstHandle + 2 * HandleStep gives 2. A value that is no handle gives
// actors_.size(), and a well-formed one may lie past the end, so callers compare the result with
// the size.
size_t World::IndexOf(uint32_t handle) const {
    if (handle < FirstHandle || (handle - FirstHandle) % HandleStep != 0)
        return actors_.size();
    return (handle - FirstHandle) / HandleStep;
}

SimActor* World::FindByHandle(uint32_t handle) {
    const size_t index = IndexOf(handle);
    return index < actors_.size() ? &actors_[index] : nullptr;
}

// A small cache in front of the map, one slot per remainder of the form id. A miss is kept as the
// actor count of that time, which becomes a real index once an actor is added; the generation
// check keeps it from being used then.
size_t World::IndexOfForm(uint32_t formId) const {
    RecentForm& recent = recentForms_[formId % recentForms_.size()];
    if (recent.generation != formGeneration_ || recent.formId != formId) {
        auto it = byFormId_.find(formId);
        recent = {formId, it == byFormId_.end() ? actors_.size() : it->second, formGeneration_};
    }
    return recent.index;
}

SimActor* World::FindByFormId(uint32_t formId) {
    const size_t index = IndexOfForm(formId);
    return index < actors_.size() ? &actors_[index] : nullptr;
}

const SimActor* World::FindByHandle(uint32_t handle) const {
    const size_t index = IndexOf(handle);
    return index < actors_.size() ? &actors_[index] : nullptr;
}

const SimActor* World::FindByFormId(uint32_t formId) const {
    const size_t index = IndexOfForm(formId);
    return index < actors_.size() ? &actors_[index] : nullptr;
}

void World::MoveActor(SimActor& actor, Vec3 position) {
    // The grid finds the old cell from the old position, so this comes before the position is
    // overwritten.
    if (grid_)
        grid_->Move(static_cast<uint32_t>(IndexOf(actor.handle)), actor.position, position);
    const bool moved = position.x != actor.position.x || position.y != actor.position.y ||
                       position.z != actor.position.z;
    actor.position = position;
    if (!moved)
        return;
    Event event;
    event.kind = EventKind::ActorMoves;
    event.handle = actor.handle;
    event.position = position;
    Record(std::move(event));
}

void World::SetHealth(SimActor& actor, float health) {
    if (health == actor.health)
        return;
    actor.health = health;
    Event event;
    event.kind = EventKind::HealthChanges;
    event.handle = actor.handle;
    event.health = health;
    Record(std::move(event));
}

// Replaces an earlier grid and enters the actors already present. Later positions must go through
// MoveActor, or the grid looks for the actor in the wrong cell.
void World::EnableSpatialIndex(double cellSize) {
    grid_.emplace(cellSize);
    for (uint32_t i = 0; i < actors_.size(); ++i)
        grid_->Add(i, actors_[i].position);
}

uint32_t World::FindClosestActor(float x, float y, float z, float radius) const {
    if (!grid_ || !grid_->Covers(x, y, radius))
        return FindClosestActorLinear(x, y, z, radius);
    const uint32_t index = grid_->Nearest(actors_, x, y, z, radius);
    return index == SpatialGrid::NoActor ? 0 : actors_[index].handle;
}

uint32_t World::FindClosestActorLinear(float x, float y, float z, float radius) const {
    uint32_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    const Reach reach(x, y, z, radius);
    for (const SimActor& actor : actors_) {
        double distance;
        // The strict comparison leaves a tie with the lowest index, as the grid does, so both
        // searches give the same actor.
        if (reach.Within(actor.position, distance) && distance < bestDistance) {
            best = actor.handle;
            bestDistance = distance;
        }
    }
    return best;
}

void World::At(double timeMs, std::function<void(World&)> action) {
    scheduled_.emplace(timeMs, std::move(action));
}

void World::Record(Event&& event) {
    event.pass = passes;
    event.timeMs = nowMs;
    // The listener sees the event before it is moved away, and also when events are not kept.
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

void World::RunDue() {
    while (!scheduled_.empty() && scheduled_.begin()->first <= nowMs) {
        // Taken out of the schedule before it runs, because the action may schedule others; one
        // already due runs in this same loop. The clock stands at the wait's end: in a wait from
        // 100 to 130, an action set for 110 sees 130.
        auto action = std::move(scheduled_.begin()->second);
        scheduled_.erase(scheduled_.begin());
        action(*this);
    }
}

void World::WaitMs(uint32_t ms) {
    Event wait;
    wait.kind = EventKind::Wait;
    wait.handle = ms;
    // Recorded before the clock moves, so the event carries the time and pass in which the wait
    // began.
    Record(std::move(wait));
    lastWaitMs = ms;
    // Taken before the pass count rises, so that a key pressed during this wait is not released by
    // it before a poll.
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
        // The release time counts from the time asked for, not from the end of the wait that
        // pressed the key. Example: a WaitMs(0) entered in pass 7 raises the count to 8 and
        // presses the key, so firstPoll is 8. That wait entered in 7 and cannot release it; one
        // entered in 8 can.
        world.keyPresses_.push_back({virtualKey, atMs + holdMs, firstPoll, true});
    });
}

void World::RunKeyPresses(uint64_t passAtEntry) {
    // A wait that began in the pass of the first poll, or later, comes after that poll.
    for (size_t i = 0; i < keyPresses_.size();) {
        KeyPress& press = keyPresses_[i];
        if (press.down && nowMs >= press.releaseMs && passAtEntry >= press.passAtDown) {
            SetKey(press.key, false);
            // The next press moves into this place, so the index stays.
            keyPresses_.erase(keyPresses_.begin() + static_cast<std::ptrdiff_t>(i));
        } else
            ++i;
    }
}

uint32_t World::StringCreate(const char* text) {
    const uint32_t handle = nextString_;
    // A free does not set the counter back, so a second free of an old handle is found not live.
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
    // The free itself is recorded first, with empty text, and the error follows it.
    if (!live)
        Error("BSString_Free of a handle that is not live: " + std::to_string(handle));
}

// The module is named by its file, not by its handle: where the system loads a DLL
// is its own choice (Wine 10 and Windows move it from run to run), and a trace must not
// change with it.
void World::RegisterPlugin(const void* module) {
    Event event;
    event.kind = EventKind::Register;
    event.text = ModuleFileName(module);
    if (event.text.empty()) {
        char handle[40];
        std::snprintf(handle, sizeof handle, "no module at 0x%08X",
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)));
        event.text = handle;
    }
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
    // A negative value is stored as its unsigned bits, -1 as 4294967295; hasResult tells a value
    // of 0 from a note without one.
    event.result = static_cast<uint32_t>(value);
    event.hasResult = true;
    Record(std::move(event));
}

} // namespace sim
