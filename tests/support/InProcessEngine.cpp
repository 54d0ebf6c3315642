#include "tests/support/InProcessEngine.h"

#include "engine/EngineApi.h"

namespace sim {
namespace {

World* CurrentWorld = nullptr;

// The exports that the plugin calls, each named as in the engine's list.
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
uint32_t __cdecl BSString_Create(const char* text) {
    return CurrentWorld->StringCreate(text);
}
void __cdecl BSString_Free(uint32_t handle) {
    CurrentWorld->StringFree(handle);
}

// The exports that the plugin never calls share one body that notes the call.
void __cdecl NeverCalled() {
    CurrentWorld->RecordNote("an unused engine export was called");
}

} // namespace

void InstallInProcessEngine(World& world) {
    CurrentWorld = &world;
#define INSTALL_CALLED(name, type) EngineApi.name = name;
#define INSTALL_UNUSED(name, type) EngineApi.name = NeverCalled;
    ENGINE_EXPORTS(INSTALL_CALLED, INSTALL_UNUSED)
#undef INSTALL_CALLED
#undef INSTALL_UNUSED
}

} // namespace sim
