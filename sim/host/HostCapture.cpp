#include "sim/host/HostCapture.h"

#include "sim/input/Console.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace sim {

namespace {

SimEngine_HostDebugFn EngineDebug = nullptr;
SimEngine_HostMessageBoxFn EngineMessageBox = nullptr;
HHOOK BoxHook = nullptr;
bool Quiet = false;

LONG CALLBACK CaptureDebugOutput(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != DBG_PRINTEXCEPTION_C)
        return EXCEPTION_CONTINUE_SEARCH;
    const ULONG_PTR* params = info->ExceptionRecord->ExceptionInformation;
    const std::string text(reinterpret_cast<const char*>(params[1]),
                           params[0] > 0 ? params[0] - 1 : 0);
    PrintHostEvent({{"host", "debug"}, {"text", text}});
    if (EngineDebug)
        EngineDebug(text.c_str());
    return EXCEPTION_CONTINUE_EXECUTION;
}

LRESULT CALLBACK DismissMessageBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char className[64] = {};
        GetClassNameA(window, className, sizeof className);
        if (std::string(className) == "#32770") {
            char caption[1024] = {};
            char text[2048] = {};
            GetWindowTextA(window, caption, sizeof caption);
            GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
            PrintHostEvent({{"host", "message-box"}, {"caption", caption}, {"text", text}});
            if (EngineMessageBox)
                EngineMessageBox(caption, text);
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

void PrintHostEvent(const nlohmann::ordered_json& event) {
    if (Quiet)
        return;
    Print(stdout, event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void SetHostEventsQuiet(bool quiet) {
    Quiet = quiet;
}

void StartCapture() {
    AddVectoredExceptionHandler(1, CaptureDebugOutput);
    BoxHook = SetWindowsHookExA(WH_CBT, DismissMessageBoxes, nullptr, GetCurrentThreadId());
}

void ForwardCaptureTo(SimEngine_HostDebugFn engineDebug, SimEngine_HostMessageBoxFn engineBox) {
    EngineDebug = engineDebug;
    EngineMessageBox = engineBox;
}

void StopCapturingBoxes() {
    if (BoxHook != nullptr)
        UnhookWindowsHookEx(BoxHook);
    BoxHook = nullptr;
}

} // namespace sim
