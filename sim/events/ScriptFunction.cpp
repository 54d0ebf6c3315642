/*
 * Ties each script function id to its class and function name, and finds the id again from a pair
 * of names by a linear search.
 */
#include "sim/events/ScriptFunction.h"

namespace sim {

const ScriptFunctionName ScriptFunctionNames[ScriptFunctionCount] = {
    {"", ""},
    {"Game", "GetPlayer"},
    {"Actor", "IsInCombat"},
    {"Utility", "GetCurrentRealTime"},
    {"ObjectReference", "GetPositionX"},
    {"ObjectReference", "GetPositionY"},
    {"ObjectReference", "GetPositionZ"},
    {"Game", "FindClosestActor"},
    {"Game", "GetForm"},
    {"Form", "GetFormID"},
    {"Actor", "GetActorValue"},
    {"Actor", "GetActorValuePercentage"},
    {"Actor", "ForceActorValue"},
    {"Debug", "Notification"},
};

ScriptFunction ScriptFunctionNamed(std::string_view className, std::string_view functionName) {
    // Starts at 1 to pass over Unknown's empty names. The index found becomes the id, so the rows
    // must keep the enum's order.
    for (int i = 1; i < ScriptFunctionCount; ++i)
        if (className == ScriptFunctionNames[i].className &&
            functionName == ScriptFunctionNames[i].functionName)
            return static_cast<ScriptFunction>(i);
    return ScriptFunction::Unknown;
}

} // namespace sim
