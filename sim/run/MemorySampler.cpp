/*
 * Writes a memory reading to a CSV file every few passes and keeps a running summary. Open comes
 * first; without an open file, EndOfPass does nothing.
 */
#include "sim/run/MemorySampler.h"

#include "sim/input/FilePath.h"
#include "sim/run/ProcessMemory.h"

#include <algorithm>

namespace sim {

void MemorySampler::Open(const std::string& csvPath, uint64_t every, uint64_t warmUpPasses) {
    every_ = every;
    warmUpPasses_ = warmUpPasses;
    csv_ = OpenFile(csvPath, "wb");
    if (csv_ != nullptr)
        std::fputs("pass,seconds,private_bytes\n", csv_);
}

void MemorySampler::EndOfPass(uint64_t pass, double seconds) {
    if (csv_ == nullptr || every_ == 0 || pass % every_ != 0)
        return;
    const uint64_t bytes = ProcessPrivateBytes();
    std::fprintf(csv_, "%llu,%.3f,%llu\n", static_cast<unsigned long long>(pass), seconds,
                 static_cast<unsigned long long>(bytes));
    ++summary_.samples;
    summary_.end = bytes;
    if (pass >= warmUpPasses_) {
        // Zero means not yet set. With samples every 100 passes and a warm-up of 250, pass 300
        // sets it.
        if (summary_.afterWarmUp == 0)
            summary_.afterWarmUp = bytes;
        summary_.max = std::max(summary_.max, bytes);
    }
}

void MemorySampler::Close() {
    if (csv_ != nullptr)
        std::fclose(csv_);
    // Cleared so that a second Close is harmless.
    csv_ = nullptr;
}

} // namespace sim
