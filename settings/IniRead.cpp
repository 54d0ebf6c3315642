#include "engine/EngineApi.h"
#include "settings/Settings.h"
#include "settings/SettingsPath.h"

#include <windows.h>

std::string PluginModulePath() {
    // A null handle would give the game's executable, whose folder is not ours.
    if (PluginModule == nullptr)
        return std::string();
    // A path that does not fit comes back cut to the buffer's size (and as long as
    // it); its directory could then be another one, so ask again with more room.
    std::string path;
    for (DWORD size = MAX_PATH; size <= 65536; size *= 2) {
        path.assign(size, '\0');
        const DWORD length = GetModuleFileNameA(PluginModule, &path[0], size);
        if (length == 0)
            return std::string();
        if (length < size) {
            path.resize(length);
            return path;
        }
    }
    return std::string();
}

int32_t IniReadIntBeside(const std::string& modulePath, const char* fileName, const char* section,
                         const char* key, int32_t defaultValue) {
    const std::string path = SettingsFilePath(modulePath, fileName);
    if (path.empty())
        return defaultValue;
    // Read anew on every call: the state changes while the plugin runs.
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, defaultValue, path.c_str()));
}

int32_t IniReadInt(const char* fileName, const char* section, const char* key,
                   int32_t defaultValue) {
    return IniReadIntBeside(PluginModulePath(), fileName, section, key, defaultValue);
}
