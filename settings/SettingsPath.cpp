#include "settings/SettingsPath.h"
#include "settings/Settings.h"

std::string GetPluginDirectory(const std::string& modulePath) {
    const std::string::size_type slash = modulePath.rfind('\\');
    if (slash == std::string::npos)
        return std::string();
    return modulePath.substr(0, slash + 1);
}

std::string SettingsFilePath(const std::string& modulePath, const char* fileName) {
    const std::string directory = GetPluginDirectory(modulePath);
    if (directory.empty())
        return std::string();
    return directory + fileName;
}
