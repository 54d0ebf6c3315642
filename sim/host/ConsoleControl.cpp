#include "sim/host/ConsoleControl.h"

#include <windows.h>

#include <atomic>

namespace {

// Constant-initialised: the handler may run before the C runtime has started.
std::atomic<const char*> asked{nullptr};
std::atomic<SimEngine_InterruptFn> forwardTo{nullptr};

BOOL WINAPI OnConsoleControl(DWORD type) {
    const bool key = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
    const char* how = type == CTRL_C_EVENT ? "by Ctrl-C"
                      : key                ? "by Ctrl-Break"
                                           : "as the console closed";
    const char* none = nullptr;
    asked.compare_exchange_strong(none, how);
    if (const SimEngine_InterruptFn forward = forwardTo.load())
        forward(how);
    // After a close, a logoff or a shutdown the system ends the process once this
    // returns: wait for the run's own end, whose ExitProcess ends this thread too.
    if (!key)
        Sleep(INFINITE);
    return TRUE;
}

// The image's TLS callbacks run before its entry point, so before the C runtime's
// start-up, which under Wine took up to 50 ms.
void NTAPI TakeConsoleControl(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

} // namespace

// MinGW's start-up files gather the callbacks of the sections .CRT$XLA to .CRT$XLZ into
// the image's TLS directory.
extern "C" {
__attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK zarvokTakeConsoleControl =
    TakeConsoleControl;
}

namespace sim {

const char* InterruptAsked() {
    return asked.load();
}

void ForwardInterrupts(SimEngine_InterruptFn forward) {
    forwardTo.store(forward);
    if (const char* how = asked.load())
        forward(how);
}

} // namespace sim
