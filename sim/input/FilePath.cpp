#include "sim/input/FilePath.h"

#include <windows.h>

namespace sim {

std::string FullPath(const std::string& path) {
    const std::wstring wide = WidePath(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        if (n == 0)
            return {};
        if (n < full.size())
            return Utf8Path(full.substr(0, n));
        full.assign(n, L'\0');
    }
}

bool PathExists(const std::string& path) {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ModuleFileName(const void* module) {
    if (module == nullptr) // the handle of the program itself
        return {};
    std::wstring path(MAX_PATH, L'\0');
    DWORD n;
    while ((n = GetModuleFileNameW(static_cast<HMODULE>(const_cast<void*>(module)), &path[0],
                                   static_cast<DWORD>(path.size()))) == path.size())
        path.resize(path.size() * 2);
    const std::string full = Utf8Path(path.substr(0, n));
    return full.substr(full.find_last_of("\\/") + 1);
}

} // namespace sim
