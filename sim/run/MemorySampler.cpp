/*
 * Samples the process's private bytes at multiples of a pass interval, writing each as a CSV row
 * and folding it into the running summary.
 */
#include "sim/run/MemorySampler.h"

#include "sim/run/ProcessMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim {

bool MemorySampler::Open(const std::string& csvPath, uint64_t every, uint64_t warmUpPasses) {
    every_ = every;
    warmUpPasses_ = warmUpPasses;
    const char* header = "pass,seconds,private_bytes\n";
    return csv_.Open(csvPath) && csv_.Write(header, std::strlen(header));
}

void MemorySampler::EndOfPass(uint64_t pass, double seconds) {
    // Zero is tested before the remainder, which would divide by it; with every_ at 50, passes 50
    // and 100 are sampled.
    if (!csv_.IsOpen() || every_ == 0 || pass % every_ != 0)
        return;
    const uint64_t bytes = ProcessPrivateBytes();
    char line[80];
    const int n =
        std::snprintf(line, sizeof line, "%llu,%.3f,%llu\n", static_cast<unsigned long long>(pass),
                      seconds, static_cast<unsigned long long>(bytes));
    csv_.Write(line, static_cast<size_t>(n));
    ++summary_.samples;
    summary_.end = bytes;
    if (pass >= warmUpPasses_) {
        // Zero means not yet set, so a failed reading, which is 0, leaves the baseline to the next
        // sample.
        if (summary_.afterWarmUp == 0)
            summary_.afterWarmUp = bytes;
        summary_.max = std::max(summary_.max, bytes);
    }
}

bool MemorySampler::Close() {
    return csv_.Commit();
}

} // namespace sim
