/*
 * Reads the Windows performance counter as seconds, asking for its frequency only once, and sleeps
 * whole milliseconds, skipping waits under one.
 */
#include "sim/run/WallClock.h"

#include <windows.h>

namespace sim {

double WallSeconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

void SleepMs(double ms) {
    if (ms >= 1)
        Sleep(static_cast<DWORD>(ms));
}

} // namespace sim
