/*
 * Rewinds the behaviour's module-level state and turns the simulated world's event record into
 * lists that tests can compare. CallsOf and PassEvents pick events out of world.events and hand
 * back pointers to the recorded elements, so their results must be used before the record is
 * cleared. Trail turns such a list into text and FoldedTrail shortens that text, while CountCalls
 * and Notices build on CallsOf.
 */
#include "tests/behaviour/BehaviourTestSupport.h"

#include "behaviour/CarriedState.h"

#include <algorithm>
#include <cmath>

void ResetBehaviourState() {
// Both macros turn a list entry into an assignment, so an entry added to the list is reset here
// without further edits. Array cells get type(), which is zero for numbers.
#define CARRIED(type, name, atLoad) name = atLoad;
#define CARRIED_ARRAY(type, name, cells) std::fill(name, name + cells, type());
#include "behaviour/CarriedStateList.h"
#undef CARRIED
#undef CARRIED_ARRAY
}

std::string CallName(const sim::Event& event) {
    return std::string(event.className) + "." + std::string(event.functionName);
}

std::vector<const sim::Event*> CallsOf(const sim::World& world, const std::string& name) {
    std::vector<const sim::Event*> calls;
    // An empty name lets every call through.
    for (const sim::Event& e : world.events)
        if (e.kind == sim::EventKind::Call && (name.empty() || CallName(e) == name))
            calls.push_back(&e);
    return calls;
}

size_t CountCalls(const sim::World& world, const std::string& name) {
    return CallsOf(world, name).size();
}

std::vector<const sim::Event*> PassEvents(const sim::World& world, uint64_t passesBefore) {
    std::vector<const sim::Event*> events;
    for (const sim::Event& e : world.events)
        if (e.pass == passesBefore)
            events.push_back(&e);
    return events;
}

std::vector<std::string> Notices(const sim::World& world) {
    std::vector<std::string> texts;
    for (const sim::Event* e : CallsOf(world, "Debug.Notification"))
        texts.push_back(e->text);
    return texts;
}

std::vector<std::string> Trail(const std::vector<const sim::Event*>& events) {
    std::vector<std::string> lines;
    for (const sim::Event* e : events) {
        // Events of other kinds yield no line. For a wait, the handle field carries the
        // milliseconds.
        if (e->kind == sim::EventKind::Call)
            lines.push_back(CallName(*e) +
                            (CallName(*e) == "Debug.Notification" ? " " + e->text : ""));
        else if (e->kind == sim::EventKind::Wait)
            lines.push_back("wait " + std::to_string(e->handle));
    }
    return lines;
}

std::vector<std::string> FoldedTrail(const std::vector<const sim::Event*>& events) {
    std::vector<std::string> folded;
    std::vector<std::string> lines = Trail(events);
    for (size_t i = 0; i < lines.size();) {
        size_t j = i;
        while (j < lines.size() && lines[j] == lines[i])
            ++j;
        // Lines i up to j are one run: A, A, B gives "A x2", then "B".
        folded.push_back(j - i == 1 ? lines[i] : lines[i] + " x" + std::to_string(j - i));
        i = j;
    }
    return folded;
}

float CellFloat(const sim::Event& call, int cell) {
    return sim::BitsToFloat(call.cells[static_cast<size_t>(cell)]);
}

SamplePoint ExpectedSample(int k, float originX, float originY) {
    // For k = 45, 90 degrees become 1.57 radians, slightly short of a quarter turn, so x lies
    // about 1.43 beyond originX.
    const double radians = (static_cast<double>(2 * k) * 3.14) / 180.0;
    return {static_cast<float>(std::cos(radians) * 1800.0 + static_cast<double>(originX)),
            static_cast<float>(std::sin(radians) * 1800.0 + static_cast<double>(originY))};
}
