// The plugin's bound engine and its own module handle: process attach writes them,
// and they are read-only afterwards.
#pragma once

#include "engine/EngineInterface.h"

extern ModuleHandle PluginModule;
extern EngineApiTable EngineApi;
