// The names a Nativecall comes with, matched to a script function once. A plugin
// passes the same few name pointers again and again, so each pair is remembered by
// its pointers; as the text behind a pointer may have changed since (a buffer used
// again), a remembered pair is checked against the names it was matched with.
#pragma once

#include "sim/events/ScriptFunction.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace sim {

struct CallName {
    ScriptFunction function = ScriptFunction::Unknown;
    // The names, kept for as long as the CallNames: the function table's own, or copies.
    std::string_view className, functionName;
};

class CallNames {
  public:
    const CallName& Find(const char* className, const char* functionName);

  private:
    struct Slot {
        const char* classPointer = nullptr;
        const char* functionPointer = nullptr;
        CallName name;
    };
    CallName Match(std::string_view className, std::string_view functionName);
    std::string_view Keep(std::string_view text);

    std::array<Slot, 64> slots_{};
    std::set<std::string, std::less<>> kept_; // names the table does not hold
};

} // namespace sim
