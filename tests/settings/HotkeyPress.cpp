/*
 * Toggles the behaviour in a simulated world and finds the message shown by comparing the world's
 * notices before and after.
 */
#include "tests/settings/HotkeyPress.h"

#include "behaviour/ControlLoop.h"
#include "tests/behaviour/BehaviourTestSupport.h"
#include "tests/support/InProcessEngine.h"

const char* const ActivatedText = "Zarvok Mod Activated!";
const char* const InactivatedText = "Zarvok Mod Inactivated!";
const char* const NotSavedText = "Zarvok Mod state not saved!";

const char* MessageFor(int32_t state) {
    // Any state but 0, negative ones included, counts as inactivated.
    return state == 0 ? ActivatedText : InactivatedText;
}

HotkeyPresses::HotkeyPresses() {
    sim::InstallInProcessEngine(world_);
}

std::string HotkeyPresses::Press() {
    // Notices from earlier presses stay counted here, so only growth matters.
    const std::size_t before = Notices(world_).size();
    ToggleBehaviour();
    const std::vector<std::string> notices = Notices(world_);
    return notices.size() == before + 1 ? notices.back() : std::string();
}
