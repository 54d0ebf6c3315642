// The combat step: whether the player fights, and the first 45 seconds of real
// time of each combat, during which every pass sweeps.
#pragma once

#include "behaviour/ActorSweep.h"

#include <cstdint>

// Armed: both 1. Open: NeedCombatStart 0, SweepEnabled 1. Closed: both 0.
extern int32_t NeedCombatStart;
extern int32_t SweepEnabled;
// Real time (seconds) the window is measured from.
extern float CombatStartTime;
// At load the window is armed.
constexpr int32_t NeedCombatStartAtLoad = 1;
constexpr int32_t SweepEnabledAtLoad = 1;
constexpr float CombatStartTimeAtLoad = 0.0f;

// True when the player is in combat. Out of combat it re-arms the window and
// empties the roster; in combat it keeps the window and, while open, sweeps.
bool CombatStep(uint32_t (&roster)[RosterSize]);

// True when more than 45 s lie between the two readings; a NaN difference never
// expires the window.
bool CombatWindowExpired(float now, float start);
