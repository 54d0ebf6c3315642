// Paths are UTF-8 text throughout the simulator, as the command line gave them, and the
// platform names files in UTF-16. A path must never pass through the C runtime's narrow
// functions: they convert it to the ANSI code page, which cannot write most of the
// world's letters and maps them to others ('?', or a look-alike such as 'd' for 'ｄ'),
// naming another file or none.
#pragma once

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
// Whether a folder of that path exists.
bool IsFolder(const std::string& path);

// The full path of the module loaded at that handle; of the program itself for nullptr.
std::string ModulePath(const void* module);
// The file name, without its folder, of the module loaded at that handle; an empty text
// for nullptr, the handle of the program itself.
std::string ModuleFileName(const void* module);

// Returns an empty text when Win32 names the file or folder as the path is written, else
// what it would make of the first part that it rewrites: it drops a part's trailing dots
// and spaces ("res." names the folder "res"), takes a device's name, with any extension,
// for the device ("nul.txt"), and reads "a:b" as the stream b of the file a. The
// platform's own path rules say what they change: each part is put to them at the end of
// a path and inside one, so the answer follows Windows on Windows and Wine under Wine.
std::string RewrittenPart(const std::string& path);

} // namespace sim
