// The combat step and the examination run on every pass of a fight; they must
// not touch the heap. Every allocation this program makes outside the engine is
// counted: operator new here, and the C runtime's allocators through this
// program's import table. The engine (the simulated world) allocates freely, so
// calls into it are not counted.
#include "behaviour/ActorSweep.h"
#include "behaviour/CarriedState.h"
#include "behaviour/CombatWindow.h"
#include "behaviour/ControlLoop.h"
#include "behaviour/SkillBoost.h"
#include "engine/EngineApi.h"
#include "sim/world/World.h"
#include "tests/behaviour/BehaviourTestSupport.h"
#include "tests/support/ImportPatch.h"
#include "tests/support/InProcessEngine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

// These are volatile: the compiler takes the allocators as blind to our globals and
// would otherwise move the switch around a call of malloc.
volatile bool Counting = false;
// Above 0 while control is inside an engine entry. It is a depth and not a flag, so that leaving
// an entry that ran inside another would not resume counting too early.
volatile int EngineDepth = 0;
volatile long Allocations = 0;

// Runs inside the allocators themselves, so it must not allocate: it only reads and writes plain
// globals.
void CountOne() {
    if (Counting && EngineDepth == 0)
        Allocations = Allocations + 1;
}

typedef void*(__cdecl* MallocFn)(size_t);
typedef void*(__cdecl* CallocFn)(size_t, size_t);
typedef void*(__cdecl* ReallocFn)(void*, size_t);
typedef char*(__cdecl* StrdupFn)(const char*);
// The genuine allocators, filled in when SetUp patches the import table. The counting versions
// forward to them, so behaviour is unchanged apart from the count.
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
// Needs its own entry: _strdup allocates inside the C runtime, and that inner allocation does not
// pass through this program's import table.
char* __cdecl CountingStrdup(const char* text) {
    CountOne();
    return RealStrdup(text);
}

// The engine's entries count each call as the engine's own.
EngineApiTable Engine;
// Forwards through the saved table, not EngineApi, which by then points at these wrappers; going
// through it would recurse without end.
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
    // The handle is held in a local so that the depth can be lowered before returning.
    const uint32_t handle = Engine.BSString_Create(text);
    EngineDepth = EngineDepth - 1;
    return handle;
}
void __cdecl DepthStringFree(uint32_t handle) {
    EngineDepth = EngineDepth + 1;
    Engine.BSString_Free(handle);
    EngineDepth = EngineDepth - 1;
}

// Volatile, so that the compiler must store each pointer and cannot drop an allocation whose
// result is otherwise unused.
void* volatile Sink = nullptr;
std::string KeptText;

class AllocationTest : public testing::Test {
  protected:
    void SetUp() override {
        // A static, so the patch is made once per process. Patching again would save the counting
        // functions as the real ones, and they would then call themselves.
        static const bool patched = [] {
            return PatchImport("msvcrt.dll", "malloc", &CountingMalloc, RealMalloc) > 0 &&
                   PatchImport("msvcrt.dll", "calloc", &CountingCalloc, RealCalloc) > 0 &&
                   PatchImport("msvcrt.dll", "realloc", &CountingRealloc, RealRealloc) > 0 &&
                   PatchImport("msvcrt.dll", "_strdup", &CountingStrdup, RealStrdup) > 0;
        }();
        ASSERT_TRUE(patched) << "the C runtime's allocators are not imported by name";
        ResetBehaviourState();
        sim::InstallInProcessEngine(world);
        // The order matters: installing fills EngineApi, the copy keeps those entries, and only
        // then do the wrappers replace them.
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

    // Takes a plain function pointer, so callers pass lambdas without captures and work on
    // globals. The caller checks the result after counting has stopped, so the test framework's
    // own allocations stay out of it.
    long CountedAllocations(void (*run)()) {
        Allocations = 0;
        Counting = true;
        run();
        Counting = false;
        return Allocations;
    }

    sim::World world;
};

// A count of 0 proves something only if the counter works, so each way of allocating is first
// shown to raise it.
TEST_F(AllocationTest, TheCounterSeesAllocations) {
    EXPECT_GT(CountedAllocations([] { Sink = std::malloc(24); }), 0);
    std::free(Sink);
    // The patch names only C allocators, so this confirms that operator new ends up in one of
    // them.
    EXPECT_GT(CountedAllocations([] { Sink = new int(7); }), 0);
    delete static_cast<int*>(Sink);
    EXPECT_GT(CountedAllocations([] { Sink = RealStrdup != nullptr ? _strdup("x") : nullptr; }), 0);
    std::free(Sink);
    // A library routine that does allocate: libstdc++'s string code.
    EXPECT_GT(CountedAllocations([] { KeptText.assign(100, 'x'); }), 0);
    // The string is created and freed inside the wrappers, where the depth is above 0, so nothing
    // the world allocates for it is counted.
    world.AddPlayer("Player", 0x14, {0, 0, 0});
    EXPECT_EQ(CountedAllocations(
                  [] { EngineApi.BSString_Free(EngineApi.BSString_Create("the engine's own")); }),
              0)
        << "the engine's allocations are not the plugin's";
}

TEST_F(AllocationTest, CombatStepAndExaminationAllocateNothing) {
    // Wolf and bear stand at 0 and 90 degrees on the sweep's circle, so one sweep can list both.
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
    // Shows that the counted calls did real work: a pass that listed and boosted no one could be
    // free of allocations without proving anything.
    size_t listed = 0;
    for (uint32_t cell : ActorRoster)
        listed += cell != 0 ? 1 : 0;
    EXPECT_EQ(listed, 2u) << "the sweep listed both";
    EXPECT_EQ(Notices(world).size(), 2u) << "both were boosted";

    // With the roster emptied, the next pass has to list the actors again instead of finding them
    // already there.
    ClearRoster(ActorRoster);
    EXPECT_EQ(CountedAllocations([] { CombatStep(ActorRoster); }), 0) << "open pass";
    EXPECT_EQ(CountedAllocations([] { ExamineRoster(ActorRoster); }), 0);
    // Ends the fight, so that the step's path outside combat is measured too.
    world.inCombat = false;
    EXPECT_EQ(CountedAllocations([] { CombatStep(ActorRoster); }), 0) << "out of combat";
}

} // namespace
