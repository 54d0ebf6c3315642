// A press of the hotkey as the plugin answers it: the control loop's own toggle, with
// the simulated world as the engine, on the settings file of the current plugin
// folder (PluginFolder).
#pragma once

#include "sim/world/World.h"

#include <string>

class HotkeyPresses {
  public:
    HotkeyPresses();
    HotkeyPresses(const HotkeyPresses&) = delete;
    HotkeyPresses& operator=(const HotkeyPresses&) = delete;

    // One press; the notification it showed ("" if none, or more than one).
    std::string Press();

  private:
    sim::World world_;
};

extern const char* const ActivatedText;
extern const char* const InactivatedText;
extern const char* const NotSavedText;

// The notification that tells the player the state the loop now reads.
const char* MessageFor(int32_t state);
