#include "sim/world/GameFolder.h"

#include "sim/input/FilePath.h"
#include "sim/input/OutputFile.h"
#include "sim/input/ReadFile.h"
#include "sim/world/StateLine.h"

#include <windows.h>

#include <cstdint>

namespace sim {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

// Swaps the full run folder at the front of a path for the folder as the user gave it, in the
// user's style of separator. With runDir C:\runs\a given as runs/a, C:\runs\a\game is shown as
// runs/a/game. A path that does not begin with runDir comes back unchanged.
std::string GameFolder::Shown(const std::string& path) const {
    if (path.compare(0, runDir.size(), runDir) != 0 || givenRunDir.empty())
        return path;
    const size_t last = givenRunDir.find_last_of("\\/");
    const char separator = last == std::string::npos ? '\\' : givenRunDir[last];
    std::string rest = path.substr(runDir.size());
    for (char& c : rest)
        if (IsSeparator(c))
            c = separator;
    // The given folder already ends in a separator, so the one that starts the rest would be
    // doubled.
    if (!rest.empty() && IsSeparator(givenRunDir.back()))
        rest.erase(0, 1);
    return givenRunDir + rest;
}

namespace {

// Makes the folder and any missing parents, and notes each folder it made. Returns 0
// when the folder is there, else the system's error.
unsigned long MakeDirs(const std::string& dir, std::vector<std::string>& made) {
    if (IsFolder(dir))
        return 0;
    const size_t slash = dir.find_last_of("\\/");
    if (slash != std::string::npos && slash >= 3)
        if (const unsigned long error = MakeDirs(dir.substr(0, slash), made))
            return error;
    if (!CreateDirectoryW(WidePath(dir).c_str(), nullptr)) {
        const DWORD error = GetLastError();
        return IsFolder(dir) ? 0 : error;
    }
    made.push_back(dir);
    return 0;
}

// Removes the file if it is there, also when it is marked read-only.
bool RemoveFile(const std::string& path) {
    if (!PathExists(path))
        return true;
    // DeleteFileW refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesW(WidePath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(WidePath(path).c_str()) != 0;
}

// The files a run writes into its folders, the outputs also under their temporary
// names: what an earlier run may have left, and what this run removes when it leaves
// nothing.
std::vector<std::string> RunFiles(const GameFolder& folder) {
    std::vector<std::string> files = {folder.iniPath, folder.iniPath + ".tmp",
                                      PartName(folder.iniPath), folder.strayIniPath,
                                      folder.pluginDir + "\\Zarvok.asi"};
    // The plugin's writer makes its temporary file as the first free one of Zarvok.~00 to
    // Zarvok.~99 (an older build used Zarvok.ini.tmp); a crash of an earlier run may have
    // left one, which would change the names this run's writer takes.
    for (int n = 0; n < 100; ++n)
        files.push_back(folder.pluginDir + "\\Zarvok.~" + std::to_string(n / 10) +
                        std::to_string(n % 10));
    for (const char* name : outputs::All) {
        files.push_back(folder.Output(name));
        files.push_back(PartName(folder.Output(name)));
    }
    return files;
}

std::string ErrorText(const std::string& what, unsigned long error) {
    return what + ": " + SystemReason(error);
}

HANDLE OpenLockFile(const std::string& path) {
    return CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Whether the path still names the file of the handle: the run that held the lock
// removes the file as it lets the folder go, and a lock taken on the file it removed
// holds nothing.
bool StillNamed(HANDLE file, const std::string& path) {
    HANDLE named = CreateFileW(WidePath(path).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    const bool same = named != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &a) &&
                      GetFileInformationByHandle(named, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    if (named != INVALID_HANDLE_VALUE)
        CloseHandle(named);
    return same;
}

// Takes the folder for this run: a lock on a file in it, which the system holds for the
// process and which Wine keeps as a lock of the file system's, seen from every prefix. A
// run that is refused leaves the file as it was. (With FILE_FLAG_DELETE_ON_CLOSE the
// refused run's handle removed the file under Wine, and a third run took a fresh one.)
std::string TakeFolder(GameFolder& folder) {
    const std::string path = folder.Output(outputs::Lock);
    for (int attempt = 0; attempt < 100; ++attempt) {
        HANDLE file = OpenLockFile(path);
        if (file == INVALID_HANDLE_VALUE)
            return ErrorText("cannot take the folder " + folder.givenRunDir + " for this run",
                             GetLastError());
        OVERLAPPED whole{};
        if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                        MAXDWORD, &whole)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            if (error == ERROR_LOCK_VIOLATION)
                return "another run is using the folder " + folder.givenRunDir + " (it holds " +
                       folder.Shown(path) + ")";
            return ErrorText("cannot take the folder " + folder.givenRunDir + " for this run",
                             error);
        }
        if (StillNamed(file, path)) {
            folder.lock = file;
            return {};
        }
        CloseHandle(file);
    }
    return "cannot take the folder " + folder.givenRunDir + ": its lock's file keeps going";
}

} // namespace

std::string PrepareGameFolder(const std::string& runDir, GameFolder& folder) {
    folder.givenRunDir = runDir;
    folder.runDir = FullPath(runDir);
    if (folder.runDir.empty())
        return "cannot make a full path of the folder " + runDir;
    while (folder.runDir.size() > 3 && IsSeparator(folder.runDir.back()))
        folder.runDir.pop_back();
    folder.gameDir = folder.runDir + "\\game";
    folder.pluginDir = folder.gameDir + "\\plugins";
    folder.iniPath = folder.pluginDir + "\\Zarvok.ini";
    folder.strayIniPath = folder.gameDir + "\\Zarvok.ini";
    std::string problem;
    // What the modder typed, and what is in the way.
    if (PathExists(runDir) && !IsFolder(runDir))
        problem = "--out " + runDir + " is a file, where the output folder must be";
    else if (const unsigned long error = MakeDirs(folder.runDir, folder.madeDirs))
        problem = "cannot make the output folder " + runDir + ": " + PathReason(runDir, error);
    if (problem.empty())
        problem = TakeFolder(folder);
    for (const std::string& old : RunFiles(folder))
        if (problem.empty() && !RemoveFile(old))
            problem = ErrorText("cannot remove " + folder.Shown(old) + " of an earlier run",
                                GetLastError());
    if (problem.empty())
        if (const unsigned long error = MakeDirs(folder.pluginDir, folder.madeDirs))
            problem = "cannot make the folder " + folder.Shown(folder.pluginDir) + ": " +
                      PathReason(folder.Shown(folder.pluginDir), error);
    if (!problem.empty())
        DiscardGameFolder(folder);
    return problem;
}

void DiscardGameFolder(GameFolder& folder) {
    // Only a run that holds the folder removes files in it: another run's stay.
    if (folder.lock != nullptr)
        for (const std::string& file : RunFiles(folder))
            RemoveFile(file);
    ReleaseGameFolder(folder);
    // The innermost first; a folder that something else came into stays.
    for (auto dir = folder.madeDirs.rbegin(); dir != folder.madeDirs.rend(); ++dir)
        RemoveDirectoryW(WidePath(*dir).c_str());
    folder.madeDirs.clear();
}

void ReleaseGameFolder(GameFolder& folder) {
    if (folder.lock == nullptr)
        return;
    // Removed while still locked: a run that opens it now finds it gone once it holds
    // the lock, and starts again with a file of its own. A run that is ended leaves the
    // file, and the next run takes it over.
    DeleteFileW(WidePath(folder.Output(outputs::Lock)).c_str());
    CloseHandle(folder.lock);
    folder.lock = nullptr;
}

HandEdit RewriteSettingsFile(const std::string& iniPath, const std::string& text) {
    if (const unsigned long error = WriteWholeFile(iniPath, text))
        return {"could not rewrite Zarvok.ini", error};
    return {"Zarvok.ini rewritten by hand (" + std::to_string(text.size()) + " bytes)"};
}

HandEdit EditSettingsState(const std::string& iniPath, int32_t state) {
    std::string old;
    const bool existed = ReadWholeFile(iniPath, SIZE_MAX, old) == 0;
    if (const unsigned long error = WriteWholeFile(iniPath, WithStateLine(old, state)))
        return {"could not edit Zarvok.ini", error};
    return {std::string(existed ? "state line edited by hand" : "Zarvok.ini made by hand") +
            " to state=" + std::to_string(state)};
}

HandEdit RemoveSettingsFile(const std::string& iniPath) {
    if (!PathExists(iniPath))
        return {"Zarvok.ini removed by hand (there was none)"};
    if (!DeleteFileW(WidePath(iniPath).c_str()))
        return {"could not remove Zarvok.ini", GetLastError()};
    return {"Zarvok.ini removed by hand"};
}

int32_t ReadSettingsInt(const std::string& iniPath, const char* key) {
    const std::wstring wideKey(key, key + std::char_traits<char>::length(key));
    // A missing file or key gives the default 0. The call returns an unsigned number, and the cast
    // restores a negative state.
    return static_cast<int32_t>(
        GetPrivateProfileIntW(L"main", wideKey.c_str(), 0, WidePath(iniPath).c_str()));
}

uint8_t ReadHotkey(const std::string& iniPath) {
    // Only the low byte is kept: a key of 300 becomes 44.
    return static_cast<uint8_t>(ReadSettingsInt(iniPath, "key") & 0xFF);
}

std::string ReadHotkeyOfText(const std::string& text, uint8_t& hotkey) {
    wchar_t dir[MAX_PATH + 1], file[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH + 1, dir);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(dir, L"zsk", 0, file) == 0)
        return "cannot make a temporary file to read the scenario's settings from";
    // The name is this file's alone (GetTempFileNameW made it), so no profile reader
    // can hold an older copy of it.
    const std::string path = Utf8Path(file);
    const unsigned long error = WriteWholeFile(path, text);
    hotkey = error == 0 ? ReadHotkey(path) : 0;
    DeleteFileW(file);
    return error == 0 ? "" : ErrorText("cannot write the temporary file " + path, error);
}

} // namespace sim
