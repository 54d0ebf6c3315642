// The combat step and the examination run on every pass of a fight; they must
// not touch the heap. Every allocation this program makes outside the engine is
// counted: operator new here, and the C runtime's allocators through this
// program's import table. The engine (the simulated world) allocates freely, so
// calls into it are not counted.
#include "behaviour/ActorSweep.h"
#include "behaviour/CombatWindow.h"
#include "behaviour/ControlLoop.h"
#include "behaviour/SkillBoost.h"
#include "engine/EngineApi.h"
#include "sim/world/World.h"
#include "tests/behaviour/BehaviourTestSupport.h"
#include "tests/support/InProcessEngine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// These are volatile: the compiler takes the allocators as blind to our globals and
// would otherwise move the switch around a call of malloc.
volatile bool Counting = false;
volatile int EngineDepth = 0;
volatile long Allocations = 0;

void CountOne() {
    if (Counting && EngineDepth == 0)
        Allocations = Allocations + 1;
}

typedef void*(__cdecl* MallocFn)(size_t);
typedef void*(__cdecl* CallocFn)(size_t, size_t);
typedef void*(__cdecl* ReallocFn)(void*, size_t);
typedef char*(__cdecl* StrdupFn)(const char*);
MallocFn RealMalloc = nullptr;
CallocFn RealCalloc = nullptr;
ReallocFn RealRealloc = nullptr;
StrdupFn RealStrdup = nullptr;

void* __cdecl CountingMalloc(size_t size) {
    CountOne();
    return RealMalloc(size);
}
void* __cdecl CountingCalloc(size_t count, size_t size) {
    CountOne();
    return RealCalloc(count, size);
}
void* __cdecl CountingRealloc(void* block, size_t size) {
    CountOne();
    return RealRealloc(block, size);
}
char* __cdecl CountingStrdup(const char* text) {
    CountOne();
    return RealStrdup(text);
}

// Points every import of `function` from msvcrt.dll in this program at `replacement`.
template <typename Fn> int PatchImport(const char* function, Fn replacement, Fn& original) {
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int patched = 0;
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imp->Name != 0; ++imp) {
        if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), "msvcrt.dll") != 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (imp->OriginalFirstThunk != 0 ? imp->OriginalFirstThunk : imp->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            DWORD old = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            if (original == nullptr)
                original = reinterpret_cast<Fn>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<DWORD>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            ++patched;
        }
    }
    return patched;
}

// The engine's entries count each call as the engine's own.
EngineApiTable Engine;
void __cdecl DepthNativecall(const char* c, const char* f, int n, uint32_t* a, uint32_t* r) {
    EngineDepth = EngineDepth + 1;
    Engine.Nativecall(c, f, n, a, r);
    EngineDepth = EngineDepth - 1;
}
void __cdecl DepthWaitMs(uint32_t ms) {
    EngineDepth = EngineDepth + 1;
    Engine.WaitMs(ms);
    EngineDepth = EngineDepth - 1;
}
uint32_t __cdecl DepthStringCreate(const char* text) {
    EngineDepth = EngineDepth + 1;
    const uint32_t handle = Engine.BSString_Create(text);
    EngineDepth = EngineDepth - 1;
    return handle;
}
void __cdecl DepthStringFree(uint32_t handle) {
    EngineDepth = EngineDepth + 1;
    Engine.BSString_Free(handle);
    EngineDepth = EngineDepth - 1;
}

void* volatile Sink = nullptr;
std::string KeptText;

class AllocationTest : public testing::Test {
  protected:
    void SetUp() override {
        static const bool patched = [] {
            return PatchImport("malloc", &CountingMalloc, RealMalloc) > 0 &&
                   PatchImport("calloc", &CountingCalloc, RealCalloc) > 0 &&
                   PatchImport("realloc", &CountingRealloc, RealRealloc) > 0 &&
                   PatchImport("_strdup", &CountingStrdup, RealStrdup) > 0;
        }();
        ASSERT_TRUE(patched) << "the C runtime's allocators are not imported by name";
        ResetBehaviourState();
        sim::InstallInProcessEngine(world);
        Engine = EngineApi;
        EngineApi.Nativecall = DepthNativecall;
        EngineApi.WaitMs = DepthWaitMs;
        EngineApi.BSString_Create = DepthStringCreate;
        EngineApi.BSString_Free = DepthStringFree;
    }
    void TearDown() override {
        Counting = false;
        EngineApi = Engine;
        EXPECT_EQ(world.ErrorCount(), 0u);
    }

    long CountedAllocations(void (*run)()) {
        Allocations = 0;
        Counting = true;
        run();
        Counting = false;
        return Allocations;
    }

    sim::World world;
};

TEST_F(AllocationTest, TheCounterSeesAllocations) {
    EXPECT_GT(CountedAllocations([] { Sink = std::malloc(24); }), 0);
    std::free(Sink);
    EXPECT_GT(CountedAllocations([] { Sink = new int(7); }), 0);
    delete static_cast<int*>(Sink);
    EXPECT_GT(CountedAllocations([] { Sink = RealStrdup != nullptr ? _strdup("x") : nullptr; }), 0);
    std::free(Sink);
    // A library routine that does allocate: libstdc++'s string code.
    EXPECT_GT(CountedAllocations([] { KeptText.assign(100, 'x'); }), 0);
    world.AddPlayer("Player", 0x14, {0, 0, 0});
    EXPECT_EQ(CountedAllocations(
                  [] { EngineApi.BSString_Free(EngineApi.BSString_Create("the engine's own")); }),
              0)
        << "the engine's allocations are not the plugin's";
}

TEST_F(AllocationTest, CombatStepAndExaminationAllocateNothing) {
    world.AddPlayer("Player", 0x14, {0, 0, 0});
    world.AddActor("Wolf", 0x2001, {1800, 0, 0});
    world.AddActor("Bear", 0x2002, {0, 1800, 0});
    world.FindByFormId(0x2001)->health = 0.2f;
    world.FindByFormId(0x2002)->health = 0.1f;
    world.inCombat = true;
    NeedHealthBaseline = 0;
    LastHealthPct = 0.9f;

    EXPECT_EQ(CountedAllocations([] { CombatStep(ActorRoster); }), 0) << "opening pass";
    EXPECT_EQ(CountedAllocations([] { ExamineRoster(ActorRoster); }), 0);
    size_t listed = 0;
    for (uint32_t cell : ActorRoster)
        listed += cell != 0 ? 1 : 0;
    EXPECT_EQ(listed, 2u) << "the sweep listed both";
    EXPECT_EQ(Notices(world).size(), 2u) << "both were boosted";

    ClearRoster(ActorRoster);
    EXPECT_EQ(CountedAllocations([] { CombatStep(ActorRoster); }), 0) << "open pass";
    EXPECT_EQ(CountedAllocations([] { ExamineRoster(ActorRoster); }), 0);
    world.inCombat = false;
    EXPECT_EQ(CountedAllocations([] { CombatStep(ActorRoster); }), 0) << "out of combat";
}

} // namespace
