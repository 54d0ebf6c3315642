// A plugin folder for a test: a fresh temporary directory with a loaded copy of an
// empty module named Zarvok.asi in it, set as the plugin's PluginModule, so that
// the settings code finds "Zarvok.ini" in that directory.
#pragma once

#include "engine/EngineInterface.h"

#include <string>

struct PluginFolder {
    explicit PluginFolder(const std::string& tag);
    // The plugin folder is `subfolders` (one name or several joined by backslashes, in
    // any language) inside a fresh temporary directory, made and loaded through the
    // wide file functions. Its path may hold letters that the narrow functions cannot
    // name, so `dir` and `iniPath` stay empty: use the wide paths.
    PluginFolder(const std::string& tag, const std::wstring& subfolders);
    ~PluginFolder();
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    std::string dir;     // no trailing backslash
    std::string iniPath; // dir + "\\Zarvok.ini"
    std::wstring wideDir;
    std::wstring wideIniPath;
    ModuleHandle module = nullptr;

  private:
    void Load();
    std::string root_;
};
