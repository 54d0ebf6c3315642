// The one road to the game: script functions run by the engine's Nativecall
// through a shared block of argument cells. It is not reentrant, and only the script
// thread calls it.
#pragma once

#include <cstdint>

constexpr int NativeArgCells = 8;

// Cell 0 is the receiver (0 for none), cells 1.. the arguments.
extern uint32_t NativeArgs[NativeArgCells];
// The count of cells that the next call uses, the receiver included.
extern int32_t NativeArgCount;
extern uint32_t NativeResult;

void InvokeNative(const char* className, const char* functionName);

uint32_t CallNativeValue0(const char* className, const char* functionName, uint32_t receiver);
float CallNativeFloat0(const char* className, const char* functionName, uint32_t receiver);
bool CallNativeBool0(const char* className, const char* functionName, uint32_t receiver);
uint32_t CallNativeValue1(const char* className, const char* functionName, uint32_t receiver,
                          uint32_t arg1);
float CallNativeFloat1(const char* className, const char* functionName, uint32_t receiver,
                       uint32_t arg1);
uint32_t CallNativeValue2(const char* className, const char* functionName, uint32_t receiver,
                          uint32_t arg1, float arg2);
uint32_t CallNativeValue4(const char* className, const char* functionName, uint32_t receiver,
                          float arg1, float arg2, float arg3, float arg4);

// Actor values by name; each name travels as a host string made and freed around the call.
float GetActorValueByName(uint32_t actor, const char* name);
float GetActorValuePercentageByName(uint32_t actor, const char* name);
void ForceActorValueByName(uint32_t actor, const char* name, float value);

// Writes the text to the debugger, then shows it as an on-screen game notification.
void PrintNote(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));
