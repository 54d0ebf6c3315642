// The account of a run, built from its event stream alone as the events happen, in
// bounded memory: the world's facts come in the run's in-process events (RunBegins,
// ActorEnters, ActorMoves, HealthChanges), everything else from what the trace holds.
#pragma once

#include "sim/account/Account.h"
#include "sim/account/BoostWatch.h"
#include "sim/account/Cast.h"
#include "sim/account/PassRules.h"
#include "sim/account/SweepMapRecorder.h"
#include "sim/account/Timelines.h"
#include "sim/account/VerdictTally.h"
#include "sim/events/Event.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class RunAnalyzer {
  public:
    RunAnalyzer();
    void OnEvent(const Event& event);
    Account Finish(); // the account, once the run has ended

  private:
    // What the account gathers of the pass under way, beside what the rules judge.
    struct Pass {
        PassRecord record;
        bool begun = false;          // an event other than a note has come
        bool gatePassed = false;     // the pass has read the state for its gate
        bool toggleWaitSeen = false; // the toggle's wait, which comes before that read
        bool toggleShown = false;    // a toggle's text was shown
        std::deque<std::string> debugTexts;
        std::vector<uint32_t> listed, boosted;
    };

    void OnRunBegins(const RunFacts& facts);
    void BeginPass();
    void OnCall(const Event& e);
    void OnNotification(const Event& e);
    void OnNote(const Event& e);
    void OnWait(const Event& e);
    void CloseBoost();
    void RecordBoost(BoostRecord boost);
    void EndPass(const Event& wait);
    void Tally(const PassVerdict& verdict, const Event& wait);
    void Error(const std::string& text);

    Account account_;
    std::shared_ptr<const RunFacts> run_;
    Cast cast_;
    PluginModel model_;
    BoostWatch boosts_;
    Timelines timelines_{cast_};
    SweepMapRecorder map_;
    VerdictTally verdicts_;
    uint32_t playerHandle_ = 0;
    int32_t state_ = 0;            // the settings file's state, as last read
    int32_t hotkey_ = 0;           // the key the plugin polls, read once at its start
    std::array<bool, 256> keys_{}; // keys held down now
    Pass pass_;
};

} // namespace sim
