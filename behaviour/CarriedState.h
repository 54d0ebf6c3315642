// The behaviour's carried state, declared from its list (CarriedStateList.h): plain
// module-level variables, which the plugin's load starts at their values at load.
#pragma once

#include "behaviour/ActorSweep.h"
#include "behaviour/SkillBoost.h"

#include <cstdint>

#define CARRIED(type, name, atLoad) extern type name;
#define CARRIED_ARRAY(type, name, cells) extern type name[cells];
#include "behaviour/CarriedStateList.h"
#undef CARRIED
#undef CARRIED_ARRAY
