// Paths are UTF-8 text throughout the simulator, as the command line gave them, and the
// platform names files in UTF-16. A path must never pass through the C runtime's narrow
// functions: they convert it to the ANSI code page, which cannot write most of the
// world's letters and maps them to others ('?', or a look-alike such as 'd' for 'ｄ'),
// naming another file or none.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace sim {

// The path for the standard library's streams and, by c_str(), the wide Win32 functions.
inline std::filesystem::path FilePath(const std::string& utf8) {
    return std::filesystem::u8path(utf8);
}

// The path in UTF-16, for the wide Win32 functions, and a UTF-16 path back in UTF-8.
inline std::wstring WidePath(const std::string& utf8) {
    return FilePath(utf8).wstring();
}
inline std::string Utf8Path(const std::wstring& wide) {
    return std::filesystem::path(wide).u8string();
}

// Returns the full path of a path relative to the current directory, or an empty text
// when it has none. Paths are printed as given; the full path is for what must still
// name the file once the current directory has changed, or for LoadLibrary, which looks
// for a relative name elsewhere.
std::string FullPath(const std::string& path);

// Whether a file or folder of that path exists.
bool PathExists(const std::string& path);

// The file name, without its folder, of the module loaded at that handle; an empty text
// when no module is.
std::string ModuleFileName(const void* module);

// std::fopen for a UTF-8 path.
inline std::FILE* OpenFile(const std::string& utf8, const char* mode) {
#ifdef _WIN32
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(FilePath(utf8).c_str(), wideMode.c_str());
#else
    return std::fopen(utf8.c_str(), mode);
#endif
}

} // namespace sim
