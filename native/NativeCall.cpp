/*
 * Packs a receiver and its arguments into shared four-byte cells, runs the engine's dispatcher and
 * reads the answer from one shared result cell. The helpers differ in how many cells they fill and
 * how they read that answer. Each fills its cells and the count before InvokeNative and takes the
 * result straight after it, because the next call reuses them all.
 */
#include "native/NativeCall.h"

#include "engine/EngineApi.h"

#include <cstring>

uint32_t NativeArgs[NativeArgCells] = {};
int32_t NativeArgCount = 0;
uint32_t NativeResult = 0;

namespace {

// Keeps the bit pattern: 1.0f becomes 0x3F800000, where a cast to integer would give 1.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float ResultAsFloat() {
    float value;
    std::memcpy(&value, &NativeResult, sizeof value);
    return value;
}

} // namespace

// Cells beyond NativeArgCount may hold leftovers from earlier calls, so the count must match the
// cells just filled.
void InvokeNative(const char* className, const char* functionName) {
    EngineApi.Nativecall(className, functionName, NativeArgCount, &NativeArgs[0], &NativeResult);
}

uint32_t CallNativeValue0(const char* className, const char* functionName, uint32_t receiver) {
    NativeArgs[0] = receiver;
    NativeArgCount = 1;
    InvokeNative(className, functionName);
    return NativeResult;
}

float CallNativeFloat0(const char* className, const char* functionName, uint32_t receiver) {
    NativeArgs[0] = receiver;
    NativeArgCount = 1;
    InvokeNative(className, functionName);
    return ResultAsFloat();
}

bool CallNativeBool0(const char* className, const char* functionName, uint32_t receiver) {
    NativeArgs[0] = receiver;
    NativeArgCount = 1;
    InvokeNative(className, functionName);
    // The low byte alone decides: 0x00000001 reads as true, 0x00000100 as false.
    unsigned char lowByte;
    std::memcpy(&lowByte, &NativeResult, 1);
    return lowByte != 0;
}

uint32_t CallNativeValue1(const char* className, const char* functionName, uint32_t receiver,
                          uint32_t arg1) {
    NativeArgs[0] = receiver;
    NativeArgs[1] = arg1;
    NativeArgCount = 2;
    InvokeNative(className, functionName);
    return NativeResult;
}

float CallNativeFloat1(const char* className, const char* functionName, uint32_t receiver,
                       uint32_t arg1) {
    NativeArgs[0] = receiver;
    NativeArgs[1] = arg1;
    NativeArgCount = 2;
    InvokeNative(className, functionName);
    return ResultAsFloat();
}

// The first argument goes in unchanged, so it can be a cell address; the second is stored as float
// bits.
uint32_t CallNativeValue2(const char* className, const char* functionName, uint32_t receiver,
                          uint32_t arg1, float arg2) {
    NativeArgs[0] = receiver;
    NativeArgs[1] = arg1;
    NativeArgs[2] = FloatBits(arg2);
    NativeArgCount = 3;
    InvokeNative(className, functionName);
    return NativeResult;
}

// The receiver and four floats take cells 0 to 4 of the 8.
uint32_t CallNativeValue4(const char* className, const char* functionName, uint32_t receiver,
                          float arg1, float arg2, float arg3, float arg4) {
    NativeArgs[0] = receiver;
    NativeArgs[1] = FloatBits(arg1);
    NativeArgs[2] = FloatBits(arg2);
    NativeArgs[3] = FloatBits(arg3);
    NativeArgs[4] = FloatBits(arg4);
    NativeArgCount = 5;
    InvokeNative(className, functionName);
    return NativeResult;
}
