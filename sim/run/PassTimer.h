// The run's wall-clock timing: the time of each pass, by kind of pass, for --bench;
// and the pacing of --realtime.
#pragma once

#include "sim/events/Event.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class PassTimer {
  public:
    // Keeps every pass's time, for medians (--bench); else only sums.
    explicit PassTimer(bool keepEach = false);
    void Start();
    // Tells in-combat and sweeping passes from the calls they make.
    void OnEvent(const Event& event);
    // Takes the time of the pass that just ended.
    void EndOfPass();
    // Begins the next pass at `simulatedSeconds`; with `pace`, it waits until the wall
    // clock has caught up with the simulated one.
    void BeginPass(double simulatedSeconds, bool pace);
    // Gives the run's timings as one JSON line (without the line end), with the world's
    // size and the process's private bytes at the end.
    std::string BenchLine(uint64_t passes, double simulatedSeconds, uint64_t actors, bool grid,
                          uint64_t privateBytes);

  private:
    struct Times {
        uint64_t passes = 0;
        double seconds = 0;
        std::vector<float> each;
        void Add(double s, bool keep);
        double MeanUs() const;
        double MedianUs();
    };

    bool keepEach_;
    bool passInCombat_ = false, passSwept_ = false;
    double wallStart_ = 0, passWallStart_ = 0, sleptSeconds_ = 0;
    Times all_, combat_, sweeping_, quiet_;
};

} // namespace sim
