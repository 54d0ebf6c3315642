#include "sim/host/ConsoleControl.h"

#include <windows.h>

#include <atomic>

namespace {

// Constant-initialised: the handler may run before the C runtime has started.
std::atomic<const char*> asked{nullptr};
std::atomic<SimEngine_InterruptFn> forwardTo{nullptr};

BOOL WINAPI OnConsoleControl(DWORD type) {
    const char* how = type == CTRL_C_EVENT       ? "by Ctrl-C"
                      : type == CTRL_BREAK_EVENT ? "by Ctrl-Break"
                                                 : "as the console closed";
    const char* none = nullptr;
    asked.compare_exchange_strong(none, how);
    if (const SimEngine_InterruptFn forward = forwardTo.load())
        forward(how);
    // The handler never returns: the run's own end, whose ExitProcess ends this thread
    // too, is the only way out. After a close, a logoff or a shutdown the system would
    // end the process once it returns. And a thread that ends by itself while the
    // process exits can give the process its own exit code: under Wine 10, with a Ctrl-C
    // every 2 ms, 5 of 70 exits of 130 ended with 0 and 5 more crashed; with this wait,
    // 70 of 70 ended with 130.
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
