/*
 * Lays out the folder of a run and handles the Zarvok.ini in it. PrepareGameFolder comes first: it
 * fills in the GameFolder's paths, clears the files of an earlier run and makes the plugin folder.
 * The settings functions then rewrite, edit, remove or read the ini by its path. The three edits
 * return a sentence on what happened, failure included, whereas PrepareGameFolder and
 * ReadHotkeyOfText return an empty string on success.
 */
#include "sim/world/GameFolder.h"

#include "sim/input/FilePath.h"
#include "sim/world/StateLine.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <vector>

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

bool MakeDir(const std::string& dir) {
    if (CreateDirectoryW(WidePath(dir).c_str(), nullptr))
        return true;
    // Creation also fails when the name exists. That is fine for a folder, but a file of that name
    // still counts as failure.
    const DWORD attributes = GetFileAttributesW(WidePath(dir).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the folder and any missing parents.
bool MakeDirs(const std::string& dir) {
    if (MakeDir(dir))
        return true;
    const size_t slash = dir.find_last_of("\\/");
    // Stops the recursion at a drive's root: in C:\a the last separator is at index 2, so there is
    // no parent left to make.
    if (slash == std::string::npos || slash < 3)
        return false;
    return MakeDirs(dir.substr(0, slash)) && MakeDir(dir);
}

} // namespace

namespace {

// Removes the file if it is there, also when it is marked read-only.
bool RemoveFile(const std::string& path) {
    if (!PathExists(path))
        return true;
    // DeleteFileW refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesW(WidePath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(WidePath(path).c_str()) != 0;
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
    std::vector<std::string> earlier = {folder.iniPath, folder.iniPath + ".tmp",
                                        folder.strayIniPath, folder.pluginDir + "\\Zarvok.asi"};
    for (const char* name : outputs::All)
        earlier.push_back(folder.Output(name));
    // The first file that cannot be removed ends the preparation, so a run does not start beside
    // old results. Files that are not there pass, which is why this may come before the folder is
    // made.
    for (const std::string& old : earlier)
        if (!RemoveFile(old))
            return "cannot remove " + folder.Shown(old) + " of an earlier run (error " +
                   std::to_string(GetLastError()) + ")";
    if (!MakeDirs(folder.pluginDir))
        return "cannot make the folder " + folder.Shown(folder.pluginDir);
    return {};
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(FilePath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the stream's
    // state.
    out.close();
    return static_cast<bool>(out);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(FilePath(path), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string RewriteSettingsFile(const std::string& iniPath, const std::string& text) {
    if (!WriteWholeFile(iniPath, text))
        return "could not rewrite Zarvok.ini";
    return "Zarvok.ini rewritten by hand (" + std::to_string(text.size()) + " bytes)";
}

std::string EditSettingsState(const std::string& iniPath, int32_t state) {
    std::string old;
    const bool existed = ReadWholeFile(iniPath, old);
    // If the file could not be read, old is empty and the new file is made from the state line
    // alone.
    if (!WriteWholeFile(iniPath, WithStateLine(old, state)))
        return "could not edit Zarvok.ini";
    return std::string(existed ? "state line edited by hand" : "Zarvok.ini made by hand") +
           " to state=" + std::to_string(state);
}

std::string RemoveSettingsFile(const std::string& iniPath) {
    if (!PathExists(iniPath))
        return "Zarvok.ini removed by hand (there was none)";
    return DeleteFileW(WidePath(iniPath).c_str()) ? "Zarvok.ini removed by hand"
                                                  : "could not remove Zarvok.ini";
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

// Sends the text through a real file so that the hotkey is read by the same profile call as in a
// run. If no temporary file can be made, hotkey is left as it was; if writing fails, it is set to
// 0.
std::string ReadHotkeyOfText(const std::string& text, uint8_t& hotkey) {
    wchar_t dir[MAX_PATH + 1], file[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH + 1, dir);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(dir, L"zsk", 0, file) == 0)
        return "cannot make a temporary file to read the scenario's settings from";
    // The name is this file's alone (GetTempFileNameW made it), so no profile reader
    // can hold an older copy of it.
    const std::string path = Utf8Path(file);
    const bool written = WriteWholeFile(path, text);
    hotkey = written ? ReadHotkey(path) : 0;
    // Deleted only after the read, and also when the write failed, since GetTempFileNameW has
    // already created the file.
    DeleteFileW(file);
    return written ? "" : "cannot write the temporary file " + path;
}

} // namespace sim
