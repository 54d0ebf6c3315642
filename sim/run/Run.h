// One run of the stand-in engine: the scenario made into a world and a schedule, the
// consumers of the world's events (the trace, the account, the pass timing, the memory
// samples), and the end of the run with what it leaves behind. Without a scenario the
// world is the end-to-end tests': a player and one wounded bandit, for --passes passes
// (10 by default), leaving only the trace.
#pragma once

#include "sim/account/RunAnalyzer.h"
#include "sim/input/RunOptions.h"
#include "sim/run/BuildWorld.h"
#include "sim/run/MemorySampler.h"
#include "sim/run/PassTimer.h"
#include "sim/run/Progress.h"
#include "sim/run/TraceFile.h"
#include "sim/scenario/Scenario.h"
#include "sim/world/GameFolder.h"
#include "sim/world/World.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace sim {

// The run's exit codes are SimExitCode's (sim/input/ExitCodes.h). Its first pass begins
// with StartTiming: a run that ends before it with bad input (2) or an interrupt (130)
// leaves nothing it made, and an output it cannot write then is bad input as well. From
// the first pass on, it leaves the record of what ran, and an output it cannot write
// whole ends the run with 7 and one line that names it.
class Run {
  public:
    // Returns SimExit_Done when the run can start, else the code to end with: 2 with a
    // message on stderr, or 130 without one (interrupted before the first pass).
    int Configure(const RunOptions& options);
    // Returns the run's world, or the end-to-end world when none was configured.
    World& GetWorld();
    const GameFolder& Folder() const { return folder_; }
    // Called right before main (or a replay) begins: the first pass, the timing and the
    // progress.
    void StartTiming();
    // Answers the engine's WaitMs: the checks at a wait, the world's wait and, at the end
    // of a pass, its timing and memory. Returns true once the run is to end: its passes
    // or time are done, it was interrupted, or an output could not be written.
    bool WaitMs(uint32_t ms);
    // Writes what the run leaves and prints the account; returns the exit code.
    int Finish();
    // A replay whose trace is over before the run: the run ends there, as the recorded
    // run was interrupted (`recorded`: "interrupted by Ctrl-C", the trace's last note),
    // else as a trace that ended first. Returns the exit code.
    int EndOfTrace(const std::string& recorded);
    // The host ends the process with `code` before the run's own end. Returns the code
    // to end with.
    int End(int code);
    // Leaves the record all the same when the process ends otherwise (the plugin ended
    // it). Returns 7 when the record could not be written, else 0.
    int Abandon();
    // Asks the run to end at its next wait, as interrupted `how` ("by Ctrl-C"), which
    // must outlive the run. Safe from any thread.
    void Interrupt(const char* how) { interruptAsked_.store(how); }

  private:
    int StartScenario();
    bool PressHotkey(Scenario& scenario);
    void Announce(const WorldFacts& facts);
    void OnEvent(const Event& event);
    void NoteSettingsState();
    void CheckLiveStrings();
    void WriteEndToEndTrace();
    int WriteAccount();
    void LeaveNothing();
    void CloseOutputs();
    void WriteFailed(const std::string& path, unsigned long error);
    int Closed(int code);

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
    bool traceEnded_ = false;  // a replay's trace ended before the run did
    std::string endedHow_;     // how it ended short, for the last line on stderr
    bool started_ = false;     // the first pass has begun
    std::string writeFailure_; // the first output not written, in one line
};

} // namespace sim
