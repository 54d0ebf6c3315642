// One run of the stand-in engine: the scenario made into a world and a schedule, the
// consumers of the world's events (the trace, the account, the pass timing, the memory
// samples), and the end of the run with what it leaves behind. Without a scenario the
// world is the end-to-end tests': a player and one wounded bandit, for --passes passes
// (10 by default), leaving only the trace.
#pragma once

#include "sim/account/RunAnalyzer.h"
#include "sim/events/Trace.h"
#include "sim/input/RunOptions.h"
#include "sim/run/BuildWorld.h"
#include "sim/run/MemorySampler.h"
#include "sim/run/PassTimer.h"
#include "sim/run/Progress.h"
#include "sim/scenario/Scenario.h"
#include "sim/world/GameFolder.h"
#include "sim/world/World.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace sim {

class Run {
  public:
    // Returns false when the run cannot start; a line on stderr says why.
    bool Configure(const RunOptions& options);
    // Returns the run's world, or the end-to-end world when none was configured.
    World& GetWorld();
    const GameFolder& Folder() const { return folder_; }
    // Called right before main (or a replay) begins: the timing and the progress.
    void StartTiming();
    // Answers the engine's WaitMs: the checks at a wait, the world's wait and, at the end
    // of a pass, its timing and memory. Returns true once the run's passes or time are done.
    bool WaitMs(uint32_t ms);
    // Writes what the run leaves and prints the account; returns false after engine errors.
    bool Finish();
    // Leaves the record all the same when the process ends otherwise (the plugin ended it).
    void Abandon();
    // Asks the run to end at its next wait, as interrupted `how` ("by Ctrl-C"), which
    // must outlive the run. Safe from any thread.
    void Interrupt(const char* how) { interruptAsked_.store(how); }
    // Whether the run ended as interrupted.
    bool Interrupted() const { return interrupted_; }

  private:
    bool StartScenario();
    bool PressHotkey(Scenario& scenario);
    void Announce(const WorldFacts& facts);
    void OnEvent(const Event& event);
    void NoteSettingsState();
    void CheckLiveStrings();
    void WriteEndToEndTrace();
    void WriteAccount();

    RunOptions options_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Scenario> scenario_;
    std::unique_ptr<RunAnalyzer> analyzer_;
    GameFolder folder_;
    TraceFile trace_;
    MemorySampler memory_;
    PassTimer timer_;
    Progress progress_;
    uint64_t passLimit_ = 10;
    double durationMs_ = Forever;
    bool finishing_ = false;
    bool stateMayHaveChanged_ = false; // a notification came: a toggle may have written
    std::atomic<const char*> interruptAsked_{nullptr};
    bool interrupted_ = false;
};

} // namespace sim
