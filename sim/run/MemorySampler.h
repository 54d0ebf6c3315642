// memory.csv: the process's private bytes every few passes, and what the account
// says of them (after the warm-up, at most, at the end).
#pragma once

#include "sim/input/OutputFile.h"

#include <cstdint>
#include <string>

namespace sim {

struct MemorySummary {
    uint64_t samples = 0;
    uint64_t afterWarmUp = 0; // the first sample once warmed up
    uint64_t max = 0;         // the most once warmed up
    uint64_t end = 0;         // the last sample
};

class MemorySampler {
  public:
    // `every` 0 takes no samples; a sample from `warmUpPasses` on counts as warmed up.
    // False when the file cannot be made (File says why).
    bool Open(const std::string& csvPath, uint64_t every, uint64_t warmUpPasses);
    void EndOfPass(uint64_t pass, double seconds);
    // Gives the file its name; false when a write failed, and then no file is left.
    bool Close();
    // Removes the file, as one that was not written whole.
    void Discard() { csv_.Discard(); }
    const OutputFile& File() const { return csv_; }
    const MemorySummary& Summary() const { return summary_; }

  private:
    OutputFile csv_;
    uint64_t every_ = 0, warmUpPasses_ = 0;
    MemorySummary summary_;
};

} // namespace sim
