#include "settings/IniRead.h"

#include "engine/EngineApi.h"
#include "settings/SettingsPath.h"

#include <windows.h>

namespace {

char ModulePath[ModulePathSize];

} // namespace

const char* PluginModulePath() {
    ModulePath[0] = '\0';
    // A null handle would give the game's executable, whose folder is not ours.
    if (PluginModule == nullptr)
        return ModulePath;
    // A path that does not fit comes back cut to the size offered, and its length is
    // then that size; its directory could be another one, so the loop asks again with
    // more room. It offers little first: under Wine a call offered the whole buffer
    // took 13 us, one offered 260 bytes 0.2 us, and the reader asks on every pass.
    for (DWORD size = MAX_PATH;; size = size * 2 < ModulePathSize ? size * 2 : ModulePathSize) {
        const DWORD length = GetModuleFileNameA(PluginModule, ModulePath, size);
        if (length == 0)
            break;
        if (length < size) {
            ModulePath[length] = '\0';
            return ModulePath;
        }
        if (size == ModulePathSize)
            break;
    }
    ModulePath[0] = '\0';
    return ModulePath;
}

int32_t IniReadIntBeside(const char* modulePath, const char* fileName, const char* section,
                         const char* key, int32_t defaultValue) {
    const char* path = SettingsFilePath(modulePath, fileName);
    if (path[0] == '\0')
        return defaultValue;
    // The file is read anew on every call: the state changes while the plugin runs.
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, defaultValue, path));
}

int32_t IniReadInt(const char* fileName, const char* section, const char* key,
                   int32_t defaultValue) {
    return IniReadIntBeside(PluginModulePath(), fileName, section, key, defaultValue);
}
