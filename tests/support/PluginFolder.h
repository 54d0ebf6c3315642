// A plugin folder for a test: a fresh temporary directory with a loaded copy of an
// empty module named Zarvok.asi in it, set as the plugin's PluginModule, so that
// the settings code finds "Zarvok.ini" in that directory.
#pragma once

#include "engine/EngineInterface.h"

#include <string>

struct PluginFolder {
    explicit PluginFolder(const std::string& tag);
    ~PluginFolder();
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    std::string dir;     // no trailing backslash
    std::string iniPath; // dir + "\\Zarvok.ini"
    ModuleHandle module = nullptr;
};
