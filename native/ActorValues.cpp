/*
 * Passes each actor-value name as a host string around one native call. The argument is the
 * address of the local handle, so both the local and its string must last until the call returns.
 */
#include "native/CellAddress.h"
#include "native/NativeCall.h"

#include "engine/EngineApi.h"

float GetActorValueByName(uint32_t actor, const char* name) {
    const uint32_t handle = EngineApi.BSString_Create(name);
    const float value = CallNativeFloat1("Actor", "GetActorValue", actor, CellAddress(handle));
    EngineApi.BSString_Free(handle);
    return value;
}

float GetActorValuePercentageByName(uint32_t actor, const char* name) {
    const uint32_t handle = EngineApi.BSString_Create(name);
    const float value =
        CallNativeFloat1("Actor", "GetActorValuePercentage", actor, CellAddress(handle));
    // The result is already copied into `value`, so freeing the string cannot affect it.
    EngineApi.BSString_Free(handle);
    return value;
}

void ForceActorValueByName(uint32_t actor, const char* name, float value) {
    const uint32_t handle = EngineApi.BSString_Create(name);
    CallNativeValue2("Actor", "ForceActorValue", actor, CellAddress(handle), value);
    EngineApi.BSString_Free(handle);
}
