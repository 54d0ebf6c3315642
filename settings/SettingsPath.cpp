/*
 * Joins the directory part of a module path and a widened file name in one static buffer, which
 * each call overwrites, a failing one with empty text.
 */
#include "settings/SettingsPath.h"

#include "settings/WideName.h"

#include <cstring>

namespace {

wchar_t SettingsPath[ModulePathSize];

} // namespace

uint32_t GetPluginDirectory(const wchar_t* modulePath) {
    uint32_t length = 0;
    for (uint32_t i = 0; modulePath[i] != L'\0'; ++i)
        if (modulePath[i] == L'\\')
            length = i + 1;
    return length;
}

const wchar_t* SettingsFilePath(const wchar_t* modulePath, const char* fileName) {
    const uint32_t directory = GetPluginDirectory(modulePath);
    wchar_t name[WideNameSize];
    const uint32_t nameSize = WidenName(fileName, name);
    // nameSize counts the terminator and directory does not, so a sum equal to ModulePathSize
    // still fits.
    if (directory == 0 || nameSize == 0 || directory + nameSize > ModulePathSize) {
        SettingsPath[0] = L'\0';
        return SettingsPath;
    }
    std::memcpy(SettingsPath, modulePath, directory * sizeof(wchar_t));
    std::memcpy(SettingsPath + directory, name, nameSize * sizeof(wchar_t));
    return SettingsPath;
}
