#include "tests/support/PluginFolder.h"

#include "engine/EngineApi.h"
#include "tests/support/TestPaths.h"

#include <windows.h>

#include <stdexcept>

PluginFolder::PluginFolder(const std::string& tag)
    : dir(MakeTempDir(tag)), iniPath(dir + "\\Zarvok.ini") {
    const std::string modulePath = dir + "\\Zarvok.asi";
    if (!CopyFileA(WinPath(ZARVOK_FIXTURE_MODULE).c_str(), modulePath.c_str(), FALSE))
        throw std::runtime_error("cannot copy the fixture module to " + modulePath);
    module = LoadLibraryA(modulePath.c_str());
    if (module == nullptr)
        throw std::runtime_error("cannot load " + modulePath);
    PluginModule = module;
}

PluginFolder::~PluginFolder() {
    if (PluginModule == module)
        PluginModule = nullptr;
    FreeLibrary(module);
    RemoveTree(dir);
}
