#include "sim/input/FilePath.h"

#include <windows.h>

namespace sim {

namespace {

// The full path by the platform's rules; empty when it has none.
std::wstring FullWidePath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        if (n == 0)
            return {};
        if (n < full.size())
            return full.substr(0, n);
        full.assign(n, L'\0');
    }
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// What the platform's path rules make of one part: empty when they keep it. A part is
// put to them inside a path and at its end, where the rules differ.
std::wstring RewrittenAs(const std::wstring& part) {
    // Windows takes "a:b" for the stream b of a, where Wine makes a file of that name:
    // no path rule shows it, so it is named here.
    if (const size_t colon = part.find(L':'); colon != std::wstring::npos)
        return L"a stream of \"" + part.substr(0, colon) + L"\"";
    const std::wstring base = L"C:\\zarvok\\";
    for (const std::wstring& tail : {std::wstring(L"\\x"), std::wstring()}) {
        const std::wstring path = base + part + tail;
        const std::wstring made = FullWidePath(path);
        if (made == path)
            continue;
        if (made.compare(0, 4, L"\\\\.\\") == 0)
            return L"the device " + made;
        std::wstring as = made.compare(0, base.size(), base) == 0 ? made.substr(base.size()) : made;
        if (!tail.empty() && as.size() >= tail.size() &&
            as.compare(as.size() - tail.size(), tail.size(), tail) == 0)
            as.resize(as.size() - tail.size());
        while (!as.empty() && IsSeparator(as.back()))
            as.pop_back();
        return L"\"" + as + L"\"";
    }
    return {};
}

// Where the parts begin: after a drive ("C:"), a share (\\server\share) or the device
// space (\\.\); npos for a path that Win32 takes literally (\\?\).
size_t FirstPart(const std::wstring& path) {
    const bool doubled = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    if (doubled && path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]))
        return path[2] == L'?' ? std::wstring::npos : 4;
    if (doubled) {
        size_t at = 2;
        for (int skip = 0; skip < 2 && at < path.size(); ++skip) {
            while (at < path.size() && !IsSeparator(path[at]))
                ++at;
            while (at < path.size() && IsSeparator(path[at]))
                ++at;
        }
        return at;
    }
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

} // namespace

std::string FullPath(const std::string& path) {
    const std::wstring full = FullWidePath(WidePath(path));
    return full.empty() ? std::string() : Utf8Path(full);
}

bool PathExists(const std::string& path) {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ModulePath(const void* module) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD n;
    while ((n = GetModuleFileNameW(static_cast<HMODULE>(const_cast<void*>(module)), &path[0],
                                   static_cast<DWORD>(path.size()))) == path.size())
        path.resize(path.size() * 2);
    return Utf8Path(path.substr(0, n));
}

std::string ModuleFileName(const void* module) {
    if (module == nullptr)
        return {};
    const std::string full = ModulePath(module);
    return full.substr(full.find_last_of("\\/") + 1);
}

std::string RewrittenPart(const std::string& path) {
    const std::wstring wide = WidePath(path);
    size_t at = FirstPart(wide);
    if (at == std::wstring::npos)
        return {};
    // In the device space a drive may follow: \\.\C:\...
    if (at == 4 && wide.size() >= 6 && wide[5] == L':')
        at = 6;
    while (at < wide.size()) {
        size_t end = at;
        while (end < wide.size() && !IsSeparator(wide[end]))
            ++end;
        const std::wstring part = wide.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == L"." || part == L"..")
            continue;
        if (const std::wstring as = RewrittenAs(part); !as.empty())
            return "Windows would take \"" + Utf8Path(part) + "\" in it as " + Utf8Path(as);
    }
    return {};
}

} // namespace sim
