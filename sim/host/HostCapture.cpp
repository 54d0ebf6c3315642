#include "sim/host/HostCapture.h"

#include "sim/input/Console.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace sim {

namespace {

SimEngine_HostDebugFn EngineDebug = nullptr;
SimEngine_HostMessageBoxFn EngineMessageBox = nullptr;
HHOOK BoxHook = nullptr;
std::vector<HWND> ShownBoxes; // this thread's boxes on the screen, each recorded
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

// The box as its reader sees it, from the dialog's controls: the icon that its icon
// control shows, named by the system's shared icon it is, and its buttons in the
// dialog's order, named by the command each gives (not by its text, which follows the
// language). Seen under Wine: the dialog keeps an icon control, empty when the box has
// no icon, holding the very handle that LoadIcon gives for the system icon, and it
// makes only the buttons asked for. Windows' dialog may differ in either.
struct BoxLook {
    std::string icon = "none";
    nlohmann::ordered_json buttons = nlohmann::ordered_json::array();
};

std::string IconName(HICON icon) {
    const struct {
        LPCSTR id;
        const char* name;
    } icons[] = {{IDI_HAND, "error"},
                 {IDI_EXCLAMATION, "warning"},
                 {IDI_ASTERISK, "information"},
                 {IDI_QUESTION, "question"}};
    for (const auto& known : icons)
        if (LoadIconA(nullptr, known.id) == icon)
            return known.name;
    return "other";
}

std::string ButtonName(int id) {
    const char* const names[] = {nullptr, "OK", "Cancel", "Abort", "Retry",     "Ignore",
                                 "Yes",   "No", "Close",  "Help",  "Try Again", "Continue"};
    if (id > 0 && id < int(sizeof names / sizeof names[0]))
        return names[id];
    return std::to_string(id);
}

BOOL CALLBACK ReadBoxControl(HWND control, LPARAM param) {
    BoxLook& look = *reinterpret_cast<BoxLook*>(param);
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    char className[16] = {};
    GetClassNameA(control, className, sizeof className);
    if ((style & WS_VISIBLE) == 0)
        return TRUE;
    if (lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        HICON icon = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
        if (icon != nullptr)
            look.icon = IconName(icon);
    } else if (lstrcmpiA(className, "Button") == 0) {
        look.buttons.push_back(ButtonName(GetDlgCtrlID(control)));
    }
    return TRUE;
}

// A box of this thread: the plugin's box is shown by the thread that loads it. Wine also
// calls this thread's hook when a window of another process is activated (the runs of
// a test share one display, and another run's box takes the focus as this one's
// closes): Wine 10 in most runs of twelve boxes at once, Wine 8 now and then.
bool IsOwnBox(HWND window) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    return std::string(className) == "#32770" &&
           GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// Records a box and dismisses it at its first activation, once its dialog is built.
// Under Wine 10 a box can be activated again before it closes (the focus comes back to
// it from another run's box): it is recorded once, until its window is destroyed.
LRESULT CALLBACK DismissMessageBoxes(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    const auto shown = std::find(ShownBoxes.begin(), ShownBoxes.end(), window);
    if (code == HCBT_DESTROYWND && shown != ShownBoxes.end())
        ShownBoxes.erase(shown);
    if (code == HCBT_ACTIVATE && shown == ShownBoxes.end() && IsOwnBox(window)) {
        ShownBoxes.push_back(window);
        char caption[1024] = {};
        char text[2048] = {};
        GetWindowTextA(window, caption, sizeof caption);
        GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
        BoxLook look;
        EnumChildWindows(window, ReadBoxControl, reinterpret_cast<LPARAM>(&look));
        PrintHostEvent({{"host", "message-box"},
                        {"caption", caption},
                        {"text", text},
                        {"icon", look.icon},
                        {"buttons", look.buttons}});
        if (EngineMessageBox)
            EngineMessageBox(caption, text);
        PostMessageA(window, WM_COMMAND, IDOK, 0);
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
