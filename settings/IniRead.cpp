#include "settings/IniRead.h"

#include "engine/EngineApi.h"
#include "settings/Settings.h"
#include "settings/SettingsPath.h"
#include "settings/WideName.h"

#include <windows.h>

namespace {

wchar_t ModulePath[ModulePathSize];

} // namespace

const wchar_t* PluginModulePath() {
    ModulePath[0] = L'\0';
    // A null handle would give the game's executable, whose folder is not ours.
    if (PluginModule == nullptr)
        return ModulePath;
    // One call offers the whole buffer: under Wine the wide function took 0.04 us
    // whatever room it was offered (the narrow one, which converts all of the room,
    // took 10 us for 64 KiB). A path that does not fit comes back cut, its length
    // the room offered, and its directory could be another one: it is no path.
    const DWORD length = GetModuleFileNameW(PluginModule, ModulePath, ModulePathSize);
    if (length == 0 || length >= ModulePathSize) {
        ModulePath[0] = L'\0';
        return ModulePath;
    }
    ModulePath[length] = L'\0';
    return ModulePath;
}

int32_t IniReadIntBeside(const wchar_t* modulePath, const char* key, int32_t defaultValue) {
    const wchar_t* path = SettingsFilePath(modulePath, SettingsFileName);
    wchar_t wideSection[WideNameSize];
    wchar_t wideKey[WideNameSize];
    if (path[0] == L'\0' || !WidenName(SettingsSection, wideSection) || !WidenName(key, wideKey))
        return defaultValue;
    // The file is read anew on every call: the state changes while the plugin runs.
    // The wide reader decodes a file without a byte-order mark with the ANSI code
    // page, as the narrow one does.
    return static_cast<int32_t>(GetPrivateProfileIntW(wideSection, wideKey, defaultValue, path));
}

int32_t IniReadInt(const char* key, int32_t defaultValue) {
    return IniReadIntBeside(PluginModulePath(), key, defaultValue);
}
