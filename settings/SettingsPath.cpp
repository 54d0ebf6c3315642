#include "settings/SettingsPath.h"

#include <cstring>

namespace {

char SettingsPath[ModulePathSize];

} // namespace

uint32_t GetPluginDirectory(const char* modulePath) {
    uint32_t length = 0;
    for (uint32_t i = 0; modulePath[i] != '\0'; ++i)
        if (modulePath[i] == '\\')
            length = i + 1;
    return length;
}

const char* SettingsFilePath(const char* modulePath, const char* fileName) {
    const uint32_t directory = GetPluginDirectory(modulePath);
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(fileName));
    if (directory == 0 || directory + nameLength >= ModulePathSize) {
        SettingsPath[0] = '\0';
        return SettingsPath;
    }
    std::memcpy(SettingsPath, modulePath, directory);
    std::memcpy(SettingsPath + directory, fileName, nameLength + 1);
    return SettingsPath;
}
