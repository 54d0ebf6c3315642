// The plugin's bound engine and its own module handle: written during process
// attach, read-only afterwards.
#pragma once

#include "engine/EngineInterface.h"

extern ModuleHandle PluginModule;
extern EngineApiTable EngineApi;
