/*
 * Turns settings files and folders into plain values that a test can take before and after a press
 * and compare. ReadState and OtherKeys ask the system's profile reader, while ListFolder, Describe
 * and Look build on each other to turn a folder into sorted text. ExpectRefusedAndUntouched puts
 * one write between two such looks. Shown makes raw bytes readable in failure messages, and
 * CurrentDirectoryElsewhere does its checks when it goes out of scope.
 */
#include "tests/settings/SettingsTestSupport.h"

#include "settings/IniWrite.h"
#include "settings/Settings.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace {

// Lowers ASCII letters only: " State\t" gives "state", and a string of nothing but blanks gives
// "".
std::string LowerTrimmed(const std::string& s) {
    const char* blanks = " \t\v\f\x1a";
    const std::string::size_type first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    std::string out = s.substr(first, s.find_last_not_of(blanks) - first + 1);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A list of zero-terminated names ending in an empty one.
std::vector<std::string> SplitNames(const std::vector<char>& buffer) {
    std::vector<std::string> names;
    // Each step passes a name and its zero: "main\0keys\0\0" gives two names. A buffer that starts
    // with a zero gives none.
    for (const char* p = buffer.data(); *p != '\0'; p += names.back().size() + 1)
        names.emplace_back(p);
    return names;
}

} // namespace

int32_t ReadState(const std::string& iniPath) {
    // The call returns an unsigned number, so the default -12345 arrives as 4294954951 and the
    // cast turns it back.
    return static_cast<int32_t>(GetPrivateProfileIntA("main", "state", NoState, iniPath.c_str()));
}

int32_t ReadState(const std::wstring& iniPath) {
    return static_cast<int32_t>(GetPrivateProfileIntW(L"main", L"state", NoState, iniPath.c_str()));
}

std::map<std::string, std::string> OtherKeys(const std::string& iniPath) {
    std::map<std::string, std::string> keys;
    // No list of names and no value the reader gives can be longer than twice the file
    // (a UTF-16 character is at most two bytes of the ANSI code page). A buffer of that
    // size, not a fixed large one: the reader converts the whole buffer on every call.
    std::vector<char> buffer(2 * ReadFileBytesIfAny(iniPath).size() + 16);
    const DWORD size = static_cast<DWORD>(buffer.size());
    // The returned count leaves out the closing zero, so this write ends the list just where
    // SplitNames must stop.
    buffer[GetPrivateProfileSectionNamesA(buffer.data(), size, iniPath.c_str())] = '\0';
    for (const std::string& section : SplitNames(buffer)) {
        std::vector<char> keyList(buffer.size());
        // A null key name asks for the names of all keys in the section instead of one value.
        keyList[GetPrivateProfileStringA(section.c_str(), nullptr, "", keyList.data(), size,
                                         iniPath.c_str())] = '\0';
        for (const std::string& key : SplitNames(keyList)) {
            const std::string id = LowerTrimmed(section) + '\n' + LowerTrimmed(key);
            if (id == "main\nstate")
                continue;
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "(absent)", buffer.data(), size,
                                     iniPath.c_str());
            // When two entries give the same id, emplace keeps the value entered first.
            keys.emplace(id, std::string(buffer.data()));
        }
        buffer.assign(buffer.size(), '\0');
    }
    return keys;
}

std::vector<std::string> ListFolder(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    // A folder that cannot be searched gives the same empty list as an empty one.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search promises no order, and callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Describe(const std::string& path) {
    // Zeroed so that a failed query gives attributes 0 and time 0:0, not stray memory.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    std::string content;
    // A folder counts by its direct names only: changed bytes in a file inside it do not show
    // here.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        for (const std::string& inside : ListFolder(path))
            content += inside + "\n";
    else
        content = ReadFileBytesIfAny(path);
    return "attributes " + std::to_string(data.dwFileAttributes) + ", written " +
           std::to_string(data.ftLastWriteTime.dwHighDateTime) + ":" +
           std::to_string(data.ftLastWriteTime.dwLowDateTime) + ", " + Shown(content);
}

std::vector<std::string> Look(const std::string& dir) {
    std::vector<std::string> scene;
    for (const std::string& name : ListFolder(dir))
        scene.push_back(name + ": " + Describe(dir + "\\" + name));
    return scene;
}

// Look leaves out the write time of `dir` itself, so a file that came and went goes unnoticed; a
// test that cares also compares Describe(dir).
void ExpectRefusedAndUntouched(const std::string& dir) {
    const std::vector<std::string> before = Look(dir);
    EXPECT_EQ(IniWriteState(1), 0);
    EXPECT_EQ(Look(dir), before) << "the folder changed";
}

std::string FileIdentity(const std::string& path) {
    // Access 0 asks for metadata only, and the backup flag lets a folder be opened too. Links are
    // followed, as no flag asks for the link itself.
    const HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "";
    BY_HANDLE_FILE_INFORMATION info = {};
    const BOOL known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known)
        return "";
    return "volume " + std::to_string(info.dwVolumeSerialNumber) + ", file " +
           std::to_string(info.nFileIndexHigh) + ":" + std::to_string(info.nFileIndexLow) + ", " +
           std::to_string(info.nNumberOfLinks) + " name(s)";
}

// Two digits, so 7 gives "07" and 42 gives "42"; the index must stay below 100, as 100 / 10 would
// give ':'.
std::string TemporaryFileName(uint32_t index) {
    return TemporaryFileStem +
           std::string{static_cast<char>('0' + index / 10), static_cast<char>('0' + index % 10)};
}

std::string Shown(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        // Where char is signed, byte E9 would be negative and print as FFFFFFE9, too long for
        // `hex`.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (u < 0x20 || u >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else
            out += c;
    }
    return out + "\"";
}

// The pieces joined give the text again: "a\r\nb\rc" gives "a\r\n", "b\r" and "c", and an empty
// text gives no lines.
std::vector<std::string> LinesWithEnds(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type begin = 0;
    while (begin < text.size()) {
        std::string::size_type end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = text.size();
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            end += 2;
        else
            end += 1;
        lines.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return lines;
}

CurrentDirectoryElsewhere::CurrentDirectoryElsewhere() : dir(MakeTempDir("cwd")) {
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    previous_ = previous;
    if (!SetCurrentDirectoryA(dir.c_str()))
        ADD_FAILURE() << "cannot enter " << dir;
}

// The checks do not stop on failure, so the old directory is restored either way. That comes
// before RemoveTree because Windows does not remove a process's current directory.
CurrentDirectoryElsewhere::~CurrentDirectoryElsewhere() {
    EXPECT_FALSE(FileExists(dir + "\\Zarvok.ini"))
        << "a settings file appeared in the current directory";
    EXPECT_EQ(ListFolder(dir), std::vector<std::string>())
        << "the current directory was written to";
    SetCurrentDirectoryA(previous_.c_str());
    RemoveTree(dir);
}
