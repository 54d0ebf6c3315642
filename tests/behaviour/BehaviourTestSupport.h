// What the behaviour tests share: start values of the module-level state, and
// readings of the world's record of calls and waits.
#pragma once

#include "sim/world/World.h"

#include <cstdint>
#include <string>
#include <vector>

// Puts the behaviour's carried state back to its values at load, every variable of
// its list (behaviour/CarriedStateList.h).
void ResetBehaviourState();

// "Class.Function" of a call event.
std::string CallName(const sim::Event& event);
std::vector<const sim::Event*> CallsOf(const sim::World& world, const std::string& name = "");
size_t CountCalls(const sim::World& world, const std::string& name);
// Events of one pass (the pass that `passesBefore` completed passes precede).
std::vector<const sim::Event*> PassEvents(const sim::World& world, uint64_t passesBefore);
// Texts shown through Debug.Notification, in order.
std::vector<std::string> Notices(const sim::World& world);
// One line per call or wait: "Game.GetPlayer", "Debug.Notification Be Careful!",
// "wait 500"; consecutive equal lines are kept.
std::vector<std::string> Trail(const std::vector<const sim::Event*>& events);
// The same with runs of equal lines folded into one ("Game.GetForm x49").
std::vector<std::string> FoldedTrail(const std::vector<const sim::Event*>& events);

float CellFloat(const sim::Event& call, int cell);

// The point of sweep sample k around `origin`, computed here from the rule the
// game relies on: 2k degrees, 3.14 for pi, in double, rounded once per coordinate.
struct SamplePoint {
    float x, y;
};
SamplePoint ExpectedSample(int k, float originX, float originY);
