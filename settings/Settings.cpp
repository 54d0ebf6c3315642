// Placeholder until the settings reader and writer land.
#include "settings/Settings.h"

int32_t IniReadInt(const char*, const char*, const char*, int32_t defaultValue) { return defaultValue; }
std::string GetPluginDirectory(const std::string&) { return {}; }
int32_t IniWriteState(int32_t) { return 0; }
