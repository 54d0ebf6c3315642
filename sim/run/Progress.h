// Where a long run stands, on stderr: the pass, the simulated time, how much is done and
// the wall time left at this pace. On a console the line is rewritten in place, and
// fits the console's width; into a pipe or a file a line of at most 80 columns goes out
// every ten seconds. A run of a few seconds shows none.
#pragma once

#include <cstddef>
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

    // Where a run stands: its passes and simulated time so far, and the end that comes
    // first at this rate, of `passLimit` passes or `durationMs` (either may be
    // unbounded, UINT64_MAX or infinite).
    struct Stand {
        uint64_t passes = 0, passLimit = UINT64_MAX;
        double simulatedMs = 0, durationMs = 0;
        // The share done (0 to 1) toward the end that comes first, and whether that end
        // is the passes' (else the duration's).
        double Done() const;
        bool PassesLead() const;
    };
    // Returns the line for the run at `stand` after `wallSeconds`, in at most `columns`
    // columns: the whole line where it fits, else the most of it that does, the end the
    // run counts toward kept longest.
    static std::string Line(const Stand& stand, double wallSeconds, size_t columns);

  private:
    bool started_ = false, console_ = false;
    uint64_t passLimit_ = 0;
    double durationMs_ = 0;
    double startSeconds_ = 0, dueSeconds_ = 0, everySeconds_ = 0;
    size_t shownLength_ = 0; // of the line in place
};

} // namespace sim
