#include "sim/world/CallNames.h"

namespace sim {

namespace {

// Whether the text (ended by a zero) is the name. A loop of our own: the C runtime's
// strcmp under Wine costs more than the rest of the call.
bool Same(const char* text, std::string_view name) {
    for (const char c : name)
        if (*text++ != c)
            return false;
    return *text == '\0';
}

} // namespace

const CallName& CallNames::Find(const char* className, const char* functionName) {
    if (className == nullptr)
        className = "";
    if (functionName == nullptr)
        functionName = "";
    // Open addressing: a plugin uses a dozen pairs, so the probe ends at once.
    const uintptr_t key =
        reinterpret_cast<uintptr_t>(className) * 31u ^ reinterpret_cast<uintptr_t>(functionName);
    size_t at = (key ^ (key >> 7)) % slots_.size();
    for (size_t probe = 0; probe < slots_.size(); ++probe, at = (at + 1) % slots_.size()) {
        Slot& slot = slots_[at];
        if (slot.classPointer == nullptr)
            break; // not seen yet: this slot is the pair's
        if (slot.classPointer == className && slot.functionPointer == functionName) {
            if (!Same(className, slot.name.className) ||
                !Same(functionName, slot.name.functionName))
                slot.name = Match(className, functionName);
            return slot.name;
        }
    }
    // A new pair takes the free slot it reached or, all taken, the one it began at.
    Slot& slot = slots_[at];
    slot.classPointer = className;
    slot.functionPointer = functionName;
    slot.name = Match(className, functionName);
    return slot.name;
}

CallName CallNames::Match(std::string_view className, std::string_view functionName) {
    const ScriptFunction function = ScriptFunctionNamed(className, functionName);
    if (function != ScriptFunction::Unknown) {
        const ScriptFunctionName& known = ScriptFunctionNames[static_cast<int>(function)];
        return {function, known.className, known.functionName};
    }
    return {function, Keep(className), Keep(functionName)};
}

std::string_view CallNames::Keep(std::string_view text) {
    auto it = kept_.find(text);
    if (it == kept_.end())
        it = kept_.emplace(text).first;
    return *it;
}

} // namespace sim
