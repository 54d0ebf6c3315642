#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

std::string WinPath(const std::string& unixPath) {
    if (unixPath.size() >= 2 && unixPath[1] == ':')
        return unixPath;
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string MakeTempDir(const std::string& tag) {
    char base[MAX_PATH];
    // The path comes back with a trailing backslash, so the name can follow directly.
    GetTempPathA(MAX_PATH, base);
    // The process id keeps test programs running side by side apart, and the counter separates
    // folders within one program.
    static unsigned counter = 0;
    for (;;) {
        std::ostringstream name;
        name << base << "zarvok-" << tag << '-' << GetCurrentProcessId() << '-' << ++counter;
        // Creation fails if the name exists, so a folder left by an earlier process with the same
        // id is passed over and the next number tried.
        if (CreateDirectoryA(name.str().c_str(), nullptr))
            return name.str();
    }
}

void RemoveTree(const std::string& dir) {
    // With an error code remove_all reports failure without throwing, which matters because
    // destructors and TearDown call this.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::string ReadFileBytesIfAny(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileBytes(const std::string& path) {
    if (!std::ifstream(path, std::ios::binary))
        ADD_FAILURE() << "cannot read " << path;
    return ReadFileBytesIfAny(path);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file the test meant to make and did not would leave it testing something else.
    if (!out.flush())
        ADD_FAILURE() << "cannot write " << path;
}

bool FileExists(const std::string& path) {
    // Folders have attributes too, so this is also true for a directory.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring WidePath(const std::string& path) {
    // A byte gives at most one UTF-16 unit, so the byte count is room enough.
    std::wstring wide(path.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &wide[0],
                            static_cast<int>(wide.size()))));
    return wide;
}

std::string NarrowPath(const std::wstring& path) {
    // Two bytes a unit leave room for double-byte code pages.
    std::string narrow(path.size() * 2, '\0');
    narrow.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &narrow[0],
                            static_cast<int>(narrow.size()), nullptr, nullptr)));
    return narrow;
}

std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot read " << Utf8(path) << ": error " << GetLastError();
        return bytes;
    }
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot make " << Utf8(path) << ": error " << GetLastError();
        return;
    }
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        ADD_FAILURE() << "cannot write " << Utf8(path) << ": error " << GetLastError();
    CloseHandle(file);
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> ListFolder(const std::wstring& dir) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled in the first entry, so it is handled before asking for the
    // next.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The search order depends on the file system; sorting gives tests a fixed list to compare.
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring Utf16(const std::string& utf8) {
    // UTF-8 never needs more units than bytes: even a four-byte character becomes just two units.
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                        static_cast<int>(utf8.size()), &wide[0],
                                                        static_cast<int>(wide.size()))));
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    // Four bytes a unit is more than enough: a single unit needs at most three, and a surrogate
    // pair four for its two units.
    std::string text(wide.size() * 4, '\0');
    text.resize(static_cast<size_t>(
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0],
                            static_cast<int>(text.size()), nullptr, nullptr)));
    return text;
}
