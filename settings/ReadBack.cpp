#include "settings/ReadBack.h"
#include "settings/Settings.h"

#include <windows.h>

int32_t ReadBackState(const char* path) {
    const int32_t state = static_cast<int32_t>(
        GetPrivateProfileIntA(SettingsSection, StateKey, StateWhenAbsent, path));
    // The platform keeps profile files cached once read (Wine keeps ten, Windows
    // documents a cache of the last one). The call drops this one, so that no cache
    // holds a file about to be renamed over the settings file or removed.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
    return state;
}
