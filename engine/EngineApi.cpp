#include "engine/EngineApi.h"

const char* const EngineEntryNames[EngineEntryCount] = {
    "Nativecall",
    "Obscriptcall",
    "GetPlayerObjectHandle",
    "ExecuteConsoleCommand",
    "GetConsoleSelectedRef",
    "dyn_cast",
    "RegisterPlugin",
    "WaitMs",
    "BSString_Create",
    "BSString_Free",
};

ModuleHandle PluginModule = nullptr;
EngineApiTable EngineApi = {};
