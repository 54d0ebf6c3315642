/*
 * Builds a temporary folder, copies the fixture module into it and loads that copy, so that the
 * module's own path leads to the folder. Both constructors settle the paths first and then share
 * Load, which publishes the handle in the global PluginModule. The destructor undoes this in
 * reverse.
 */
#include "tests/support/PluginFolder.h"

#include "engine/EngineApi.h"
#include "tests/support/TestPaths.h"

#include <windows.h>

#include <stdexcept>

PluginFolder::PluginFolder(const std::string& tag)
    : dir(MakeTempDir(tag)), iniPath(dir + "\\Zarvok.ini"), wideDir(WidePath(dir)),
      wideIniPath(WidePath(iniPath)), root_(dir) {
    Load();
}

PluginFolder::PluginFolder(const std::string& tag, const std::wstring& subfolders)
    : root_(MakeTempDir(tag)) {
    wideDir = WidePath(root_);
    // Makes one level per round, since CreateDirectoryW does not create missing parents: "a\b"
    // makes "a", then "a\b".
    for (std::wstring::size_type at = 0; at <= subfolders.size();) {
        std::wstring::size_type end = subfolders.find(L'\\', at);
        if (end == std::wstring::npos)
            end = subfolders.size();
        wideDir += L"\\" + subfolders.substr(at, end - at);
        if (!CreateDirectoryW(wideDir.c_str(), nullptr))
            throw std::runtime_error("cannot make a plugin folder in " + root_);
        at = end + 1;
    }
    wideIniPath = wideDir + L"\\Zarvok.ini";
    Load();
}

void PluginFolder::Load() {
    const std::wstring modulePath = wideDir + L"\\Zarvok.asi";
    if (!CopyFileW(WidePath(WinPath(ZARVOK_FIXTURE_MODULE)).c_str(), modulePath.c_str(), FALSE))
        throw std::runtime_error("cannot copy the fixture module into " + root_);
    module = LoadLibraryW(modulePath.c_str());
    if (module == nullptr)
        throw std::runtime_error("cannot load the fixture module copied into " + root_);
    PluginModule = module;
}

PluginFolder::~PluginFolder() {
    // Another folder may have set PluginModule since; its handle must stay.
    if (PluginModule == module)
        PluginModule = nullptr;
    // Windows will not delete the file of a loaded module, so unloading comes before RemoveTree.
    FreeLibrary(module);
    RemoveTree(root_);
}
