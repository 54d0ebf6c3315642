/*
 * Expands each list entry into its single definition; `{}` zero-fills the arrays.
 */
#include "behaviour/CarriedState.h"

#define CARRIED(type, name, atLoad) type name = atLoad;
#define CARRIED_ARRAY(type, name, cells) type name[cells] = {};
#include "behaviour/CarriedStateList.h"
#undef CARRIED
#undef CARRIED_ARRAY
