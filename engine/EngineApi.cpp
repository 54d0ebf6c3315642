/*
 * Both start out null, so engine calls must wait for binding.
 */
#include "engine/EngineApi.h"

ModuleHandle PluginModule = nullptr;
EngineApiTable EngineApi = {};
