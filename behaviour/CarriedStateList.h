// The state the behaviour carries from one pass to the next, each variable once with its
// type and its value at load: the one list that declares and defines them
// (CarriedState.h, CarriedState.cpp) and that the tests put back between cases. Included
// where CARRIED(type, name, value at load) and CARRIED_ARRAY(type, name, cells), an
// array that is all 0 at load, say what to make of each entry; no include guard.

// The combat window. Armed: both 1. Open: NeedCombatStart 0, SweepEnabled 1. Closed:
// both 0. At load the window is armed.
CARRIED(int32_t, NeedCombatStart, 1)
CARRIED(int32_t, SweepEnabled, 1)
// Real time (seconds) the window is measured from.
CARRIED(float, CombatStartTime, 0.0f)

// The cell the next listing writes, or one past the last cell (50) after a listing into
// cell 49, when the next listing wraps to cell 1. It carries over passes and combats.
CARRIED(uint32_t, RosterCursor, 1)
// Form identifiers of the actors listed this pass, 0 marking an empty cell: the loop's
// one roster, cleared at the top of every pass.
CARRIED_ARRAY(uint32_t, ActorRoster, RosterSize)

// Stays set until the first actor ever to pass the health band takes the baseline.
CARRIED(int32_t, NeedHealthBaseline, 1)
// Holds the baseline, then the fraction of the latest boost; all actors share it.
CARRIED(float, LastHealthPct, 0.0f)
// The fraction of the actor under examination; RaiseSkill reads it.
CARRIED(float, CurHealthPct, 0.0f)
// Skill values of the actor being boosted, in boost order.
CARRIED_ARRAY(float, CombatSkillValues, CombatSkillCount)

// The key that switches the behaviour: the low 8 bits of the setting "key". Until "key"
// is read, the hotkey is no key.
CARRIED(uint8_t, HotkeyCode, 0)
