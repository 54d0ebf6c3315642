#include "behaviour/ControlLoop.h"

#include "behaviour/ActorSweep.h"
#include "behaviour/CarriedState.h"
#include "behaviour/CombatWindow.h"
#include "behaviour/KeyState.h"
#include "behaviour/SkillBoost.h"

#include "engine/EngineApi.h"
#include "native/NativeCall.h"
#include "settings/IniRead.h"
#include "settings/IniWrite.h"
#include "settings/Settings.h"

namespace {

constexpr int32_t StateOn = 0;
constexpr int32_t StateOff = 1;
constexpr uint32_t ToggleWaitMs = 500;
constexpr uint32_t ExamineWaitMs = 500;
constexpr uint32_t PassEndWaitMs = 0;

int32_t ReadState() {
    return IniReadInt(StateKey, StateWhenAbsent);
}

} // namespace

void ReadHotkey() {
    HotkeyCode = static_cast<uint8_t>(IniReadInt(HotkeyKey, 0) & 0xFF);
}

int32_t ToggledState(int32_t state) {
    return state == StateOn ? StateOff : StateOn;
}

void ToggleBehaviour() {
    // The file, not a press count, says what the press switches: a start in the
    // off state or a hand edit is then never answered by a press that does nothing.
    const int32_t newState = ToggledState(ReadState());
    if (IniWriteState(newState) == 0)
        PrintNote("Zarvok Mod state not saved!");
    else if (newState == StateOn)
        PrintNote("Zarvok Mod Activated!");
    else
        PrintNote("Zarvok Mod Inactivated!");
    EngineApi.WaitMs(ToggleWaitMs);
}

void ControlPass() {
    ClearRoster(ActorRoster);
    // The key is read as a level, not an edge: a held key toggles on every pass.
    if (IsKeyDown(HotkeyCode))
        ToggleBehaviour();
    if (ReadState() == StateOn && CombatStep(ActorRoster)) {
        EngineApi.WaitMs(ExamineWaitMs);
        ExamineRoster(ActorRoster);
    }
    EngineApi.WaitMs(PassEndWaitMs);
}

void ControlLoop() {
    for (;;)
        ControlPass();
}

extern "C" PLUGIN_ENTRY_POINT void __cdecl PluginMain(void) {
    ReadHotkey();
    ControlLoop();
}
