#include "sim/run/ProcessMemory.h"

#include <windows.h>

// psapi.h comes after windows.h, which it needs.
#include <psapi.h>

namespace sim {

uint64_t ProcessPrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return 0;
    // Wine leaves PrivateUsage at 0 and reports the private commit as PagefileUsage,
    // which Windows keeps equal to PrivateUsage.
    return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

} // namespace sim
