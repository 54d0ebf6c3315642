#include "tests/support/InProcessEngine.h"

#include "engine/EngineApi.h"

namespace sim {
namespace {

World* CurrentWorld = nullptr;

void __cdecl Nativecall(const char* className, const char* functionName, int argCount,
                        uint32_t* args, uint32_t* result) {
    CurrentWorld->Nativecall(className, functionName, argCount, args, result);
}
void __cdecl RegisterPlugin(ModuleHandle module) {
    CurrentWorld->RegisterPlugin(module);
}
void __cdecl WaitMs(uint32_t ms) {
    CurrentWorld->WaitMs(ms);
}
uint32_t __cdecl StringCreate(const char* text) {
    return CurrentWorld->StringCreate(text);
}
void __cdecl StringFree(uint32_t handle) {
    CurrentWorld->StringFree(handle);
}
void __cdecl NeverCalled() {
    CurrentWorld->RecordNote("an unused engine export was called");
}

} // namespace

void InstallInProcessEngine(World& world) {
    CurrentWorld = &world;
    EngineApi.Nativecall = Nativecall;
    EngineApi.Obscriptcall = NeverCalled;
    EngineApi.GetPlayerObjectHandle = NeverCalled;
    EngineApi.ExecuteConsoleCommand = NeverCalled;
    EngineApi.GetConsoleSelectedRef = NeverCalled;
    EngineApi.dyn_cast = NeverCalled;
    EngineApi.RegisterPlugin = RegisterPlugin;
    EngineApi.WaitMs = WaitMs;
    EngineApi.BSString_Create = StringCreate;
    EngineApi.BSString_Free = StringFree;
}

} // namespace sim
