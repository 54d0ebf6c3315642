/*
 * Tracks the combat window through two flags and a start time that outlive the pass. A pass out of
 * combat re-arms it, and the first pass in combat stamps the start.
 */
#include "behaviour/CombatWindow.h"

#include "behaviour/CarriedState.h"

#include "native/NativeCall.h"

bool CombatWindowExpired(float now, float start) {
    // Exactly 45 s stays open: from 100, a reading of 145 sweeps and 145.5 expires.
    return static_cast<double>(now) - static_cast<double>(start) > 45.0;
}

bool CombatStep(uint32_t (&roster)[RosterSize]) {
    const uint32_t player = CallNativeValue0("Game", "GetPlayer", 0);
    if (!CallNativeBool0("Actor", "IsInCombat", player)) {
        SweepEnabled = 1;
        NeedCombatStart = 1;
        ClearRoster(roster);
        return false;
    }
    if (NeedCombatStart != 0) {
        CombatStartTime = CallNativeFloat0("Utility", "GetCurrentRealTime", 0);
        NeedCombatStart = 0;
    }
    const float now = CallNativeFloat0("Utility", "GetCurrentRealTime", 0);
    // The window is tested before the sweep, so the pass that closes it does not sweep.
    if (CombatWindowExpired(now, CombatStartTime)) {
        // NeedCombatStart stays 0, so only a pass out of combat reopens the sweep.
        CombatStartTime = now;
        SweepEnabled = 0;
    }
    if (SweepEnabled != 0)
        SweepForActors(player, roster);
    return true;
}
