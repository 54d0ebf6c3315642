// Placeholder until the control loop lands.
#include "behaviour/ControlLoop.h"

#include "plugin/EngineApi.h"

extern "C" void __cdecl PluginMain(void) {
    for (;;)
        EngineApi.WaitMs(0);
}
