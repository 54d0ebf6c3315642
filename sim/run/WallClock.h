// The wall clock of the process, for the run's timing and for --realtime.
#pragma once

namespace sim {

// Returns seconds from a monotonic counter.
double WallSeconds();
void SleepMs(double ms);

} // namespace sim
