// The stand-in ScriptDragon engine: the engine's exports over the simulated world.
// The run ends from inside WaitMs once the configured number of passes is done.
#include "plugin/EngineInterface.h"
#include "sim/engine/SimEngineControl.h"
#include "sim/world/Trace.h"
#include "sim/world/World.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

sim::World* TheWorld = nullptr;
uint64_t PassLimit = 10;
std::string OutDir;
bool Finishing = false;

void SetUpDefaultWorld(sim::World& world) {
    world.AddPlayer("Player", 0x14, {0, 0, 0});
    sim::SimActor& bandit = world.AddActor("Bandit", 0x1001, {1500, 200, 0});
    bandit.health = 0.2f;
}

void WriteRecord() {
    if (OutDir.empty() || TheWorld == nullptr)
        return;
    std::ofstream trace(OutDir + "\\trace.jsonl", std::ios::binary | std::ios::trunc);
    sim::WriteTrace(TheWorld->events, trace);
}

[[noreturn]] void Finish() {
    Finishing = true;
    WriteRecord();
    std::printf("engine: %llu passes, %llu game calls, %llu engine errors\n",
                static_cast<unsigned long long>(TheWorld->passes),
                static_cast<unsigned long long>(TheWorld->CallCount()),
                static_cast<unsigned long long>(TheWorld->ErrorCount()));
    std::fflush(stdout);
    ExitProcess(TheWorld->ErrorCount() == 0 ? 0 : 3);
}

sim::World& World() {
    if (TheWorld == nullptr) {
        TheWorld = new sim::World;
        SetUpDefaultWorld(*TheWorld);
    }
    return *TheWorld;
}

} // namespace

// A run that ends otherwise (the plugin ends the process, or the host returns)
// still leaves its record.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH && !Finishing) {
        Finishing = true;
        WriteRecord();
    }
    return TRUE;
}

extern "C" {

void __cdecl Nativecall(const char* className, const char* functionName,
                                              int argCount, uint32_t* args, uint32_t* result) {
    World().Nativecall(className, functionName, argCount, args, result);
}

void __cdecl RegisterPlugin(ModuleHandle plugin) {
    World().RegisterPlugin(plugin);
}

void __cdecl WaitMs(uint32_t ms) {
    World().WaitMs(ms);
    if (!Finishing && World().passes >= PassLimit)
        Finish();
}

uint32_t __cdecl BSString_Create(const char* text) {
    return World().StringCreate(text);
}

void __cdecl BSString_Free(uint32_t handle) { World().StringFree(handle); }

// Exported for completeness; the plugin must never call them.
void __cdecl Obscriptcall() { World().RecordNote("Obscriptcall called"); }
void __cdecl GetPlayerObjectHandle() {
    World().RecordNote("GetPlayerObjectHandle called");
}
void __cdecl ExecuteConsoleCommand() {
    World().RecordNote("ExecuteConsoleCommand called");
}
void __cdecl GetConsoleSelectedRef() {
    World().RecordNote("GetConsoleSelectedRef called");
}
void __cdecl dyn_cast() { World().RecordNote("dyn_cast called"); }

int __cdecl SimEngine_Configure(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--passes" && i + 1 < argc)
            PassLimit = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--out" && i + 1 < argc)
            OutDir = argv[++i];
    }
    World();
    return 0;
}

void __cdecl SimEngine_HostDebug(const char* text) {
    World().RecordDebug(text);
}

void __cdecl SimEngine_HostMessageBox(const char* caption, const char* text) {
    World().RecordMessageBox(caption, text);
}

} // extern "C"
