// Where a long run stands, on stderr: the pass, the simulated time, how much is done and
// the wall time left at this pace. On a console the line is rewritten in place; into a
// pipe or a file a line goes out every ten seconds. A run of a few seconds shows none.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

class Progress {
  public:
    // Begins at the first pass of a run that ends after `passLimit` passes or at
    // `durationMs` of simulated time, whichever comes first (either may be unbounded).
    // `everyMs` other than 0 sets the first line's delay and the interval alike, for
    // tests (ZARVOK_SIM_PROGRESS_MS).
    void Start(uint64_t passLimit, double durationMs, uint64_t everyMs);
    // Shows the line when it is due.
    void EndOfPass(uint64_t passes, double simulatedMs);
    // Takes the line in place off the console before other text is written.
    void Clear();

    // Returns the line for a run `done` (0 to 1) of the way through after `wallSeconds`.
    static std::string Line(uint64_t passes, uint64_t passLimit, double simulatedMs,
                            double durationMs, double done, double wallSeconds);

  private:
    bool started_ = false, console_ = false;
    uint64_t passLimit_ = 0;
    double durationMs_ = 0;
    double startSeconds_ = 0, dueSeconds_ = 0, everySeconds_ = 0;
    size_t shownLength_ = 0; // of the line in place
};

} // namespace sim
