// The script functions the game answers, each with an id that a Call event carries
// beside the names the plugin used, so that the world matches the names once and no
// consumer of the events compares them again.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

enum class ScriptFunction : uint8_t {
    Unknown, // a name the game does not know
    GetPlayer,
    IsInCombat,
    GetCurrentRealTime,
    GetPositionX,
    GetPositionY,
    GetPositionZ,
    FindClosestActor,
    GetForm,
    GetFormID,
    GetActorValue,
    GetActorValuePercentage,
    ForceActorValue,
    Notification,
};
constexpr int ScriptFunctionCount = static_cast<int>(ScriptFunction::Notification) + 1;

struct ScriptFunctionName {
    const char* className;
    const char* functionName;
};

// The names stand by id; Unknown has empty names.
extern const ScriptFunctionName ScriptFunctionNames[ScriptFunctionCount];

// Returns the function of the names, or Unknown; names are compared as they are (case
// matters).
ScriptFunction ScriptFunctionNamed(std::string_view className, std::string_view functionName);

} // namespace sim
