#include "settings/ReadBack.h"
#include "settings/Settings.h"
#include "settings/WideName.h"

#include <windows.h>

int32_t ReadBackState(const wchar_t* path) {
    wchar_t section[WideNameSize];
    wchar_t key[WideNameSize];
    if (!WidenName(SettingsSection, section) || !WidenName(StateKey, key))
        return StateWhenAbsent;
    const int32_t state =
        static_cast<int32_t>(GetPrivateProfileIntW(section, key, StateWhenAbsent, path));
    // The platform keeps profile files cached once read (Wine keeps ten, Windows
    // documents a cache of the last one). The call drops this one, so that no cache
    // holds a file about to be renamed over the settings file or removed.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    return state;
}
