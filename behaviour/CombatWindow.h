// The combat step: whether the player fights, and the first 45 seconds of real
// time of each combat, during which every pass sweeps.
#pragma once

#include "behaviour/ActorSweep.h"

#include <cstdint>

// True when the player is in combat. Out of combat it re-arms the window and
// empties the roster; in combat it keeps the window and, while open, sweeps.
bool CombatStep(uint32_t (&roster)[RosterSize]);

// True when more than 45 s lie between the two readings; a NaN difference never
// expires the window.
bool CombatWindowExpired(float now, float start);
