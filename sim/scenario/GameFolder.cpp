/*
 * Handles the disk, settings and clock work of a run through the Windows API. PrepareGameFolder
 * turns the given path into an absolute one, derives the other paths from it, makes the folders
 * and deletes leftovers of an earlier run, so it has to come before anything that uses a
 * GameFolder. ApplySettingsEdit later changes the settings file by rewriting it whole, with
 * WithState working out the new text in memory. Failures come back as a bool, a text or 0.
 */
#include "sim/scenario/GameFolder.h"

#include <windows.h>

// After windows.h, which it needs.
#include <psapi.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace sim {

// The path comes back unchanged when the call fails (0) or the buffer is too small. In the latter
// case n is the size needed, not a length written, so it must not be used to read the buffer.
std::string FullPath(const std::string& path) {
    char buffer[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    if (n == 0 || n >= sizeof buffer)
        return path;
    return std::string(buffer, n);
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Succeeds also when the folder is already there. A plain file of that name fails the directory
// test, since nothing could be made inside it.
bool MakeDir(const std::string& dir) {
    if (CreateDirectoryA(dir.c_str(), nullptr))
        return true;
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the folder and any missing parents.
bool MakeDirs(const std::string& dir) {
    // Tries the whole path first, so an existing folder costs no walk up its parents. For C:\a\b
    // with C:\a missing, this fails, the call below makes C:\a, and then C:\a\b is tried again.
    if (MakeDir(dir))
        return true;
    const size_t slash = dir.find_last_of("\\/");
    if (slash == std::string::npos || slash < 3)
        return false;
    return MakeDirs(dir.substr(0, slash)) && MakeDir(dir);
}

} // namespace

std::string PrepareGameFolder(const std::string& runDir, GameFolder& folder) {
    folder.runDir = FullPath(runDir);
    while (folder.runDir.size() > 3 &&
           (folder.runDir.back() == '\\' || folder.runDir.back() == '/'))
        folder.runDir.pop_back();
    folder.gameDir = folder.runDir + "\\game";
    folder.pluginDir = folder.gameDir + "\\plugins";
    folder.iniPath = folder.pluginDir + "\\Zarvok.ini";
    folder.strayIniPath = folder.gameDir + "\\Zarvok.ini";
    if (!MakeDirs(folder.pluginDir))
        return "cannot make the folder " + folder.pluginDir;
    for (const std::string& old :
         {folder.iniPath, folder.strayIniPath, folder.pluginDir + "\\Zarvok.asi"}) {
        // DeleteFileA refuses a read-only file, so the attribute is cleared first. The result is
        // ignored because the file is often absent, and PathExists tells that case from a real
        // failure to delete.
        SetFileAttributesA(old.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (PathExists(old) && !DeleteFileA(old.c_str()))
            return "cannot remove " + old + " of an earlier run";
    }
    return {};
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, and a failed flush sets the stream's fail bit, so the result is
    // taken only after it. A failed open sets the same bit and turns the write into nothing, which
    // lets one test cover all three steps.
    out.close();
    return static_cast<bool>(out);
}

// When the file cannot be opened, `bytes` keeps what it held; WithState then gets the caller's
// empty text.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t");
    // For an empty or blank text both searches give npos, so this case has to be caught before the
    // length is worked out.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The state line set to `state`, other lines kept byte for byte.
std::string WithState(const std::string& old, int32_t state) {
    const std::string newLine = "state=" + std::to_string(state);
    std::vector<std::string> lines; // each with its line end
    // Cuts after each newline, so the pieces joined again give the old text exactly: "a\nb"
    // becomes "a\n" and "b". An empty text gives no lines.
    for (size_t start = 0; start < old.size();) {
        size_t end = old.find('\n', start);
        end = end == std::string::npos ? old.size() : end + 1;
        lines.push_back(old.substr(start, end - start));
        start = end;
    }
    // Added lines take the line end of the file's first ended line, or CR LF when there is none.
    std::string eol = "\r\n";
    for (const std::string& l : lines)
        if (!l.empty() && l.back() == '\n') {
            eol = l.size() >= 2 && l[l.size() - 2] == '\r' ? "\r\n" : "\n";
            break;
        }
    bool inMain = false;
    int mainHeader = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The body is the line without its line end, and its length marks where that end starts
        // when the line is replaced.
        std::string body = lines[i];
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
            body.pop_back();
        const std::string t = Trim(body);
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string::npos) {
            // Blanks and case are ignored, so "[ Main ]" counts as the section too. Another header
            // turns inMain off, which keeps a state key of a different section untouched.
            inMain = ToLower(Trim(t.substr(1, t.find(']') - 1))) == "main";
            if (inMain && mainHeader < 0)
                mainHeader = static_cast<int>(i);
            continue;
        }
        const size_t eq = t.find('=');
        if (inMain && eq != std::string::npos && ToLower(Trim(t.substr(0, eq))) == "state") {
            // Replaces the whole line, including blanks or a remark on it, but keeps its line end:
            // "state=1\r\n" has a body of 7 characters, so "\r\n" is put after the new text. Only
            // the first match is changed.
            lines[i] = newLine + lines[i].substr(body.size());
            std::string joined;
            for (const std::string& l : lines)
                joined += l;
            return joined;
        }
    }
    // Without the section, it is added at the end. An unfinished last line is ended first, or the
    // header would run on from it and not be seen as one.
    if (mainHeader < 0) {
        std::string text = old;
        if (!text.empty() && text.back() != '\n')
            text += eol;
        return text + "[main]" + eol + newLine + eol;
    }
    if (lines[static_cast<size_t>(mainHeader)].back() != '\n')
        lines[static_cast<size_t>(mainHeader)] += eol;
    // Directly under the first header the new line is sure to be in the section, whatever sections
    // follow. The header may be the file's last line with no line end, which is why one is added
    // above.
    lines.insert(lines.begin() + mainHeader + 1, newLine + eol);
    std::string joined;
    for (const std::string& l : lines)
        joined += l;
    return joined;
}

} // namespace

std::string ApplySettingsEdit(const std::string& iniPath, const SettingsEdit& edit) {
    switch (edit.kind) {
    case SettingsEdit::Kind::Replace:
        if (!WriteWholeFile(iniPath, edit.text))
            return "could not rewrite Zarvok.ini";
        return "Zarvok.ini rewritten by hand (" + std::to_string(edit.text.size()) + " bytes)";
    case SettingsEdit::Kind::SetState: {
        // A file that cannot be opened leaves this empty, and WithState then builds a file with
        // just the section and its state line.
        std::string old;
        const bool existed = ReadWholeFile(iniPath, old);
        if (!WriteWholeFile(iniPath, WithState(old, edit.state)))
            return "could not edit Zarvok.ini";
        return std::string(existed ? "state line edited by hand" : "Zarvok.ini made by hand") +
               " to state=" + std::to_string(edit.state);
    }
    case SettingsEdit::Kind::Remove:
        if (!PathExists(iniPath))
            return "Zarvok.ini removed by hand (there was none)";
        return DeleteFileA(iniPath.c_str()) ? "Zarvok.ini removed by hand"
                                            : "could not remove Zarvok.ini";
    }
    return {};
}

int32_t ReadSettingsInt(const std::string& iniPath, const char* key) {
    // Gives 0 when the file or the key is missing, so a caller cannot tell that from a stored 0.
    // The path should be a full one: the profile API looks for a bare file name in the Windows
    // folder.
    return static_cast<int32_t>(GetPrivateProfileIntA("main", key, 0, iniPath.c_str()));
}

uint64_t ProcessPrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    // The call is declared for the shorter structure, and the size passed tells it that the longer
    // one, with PrivateUsage, is to be filled.
    if (!GetProcessMemoryInfo(GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return 0;
    // Wine leaves PrivateUsage at 0 and reports the private commit as PagefileUsage,
    // which Windows keeps equal to PrivateUsage.
    return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

double WallSeconds() {
    // The frequency is fixed while the system runs, so it is asked for once, at the first call.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

void SleepMs(double ms) {
    // Less than 1 ms returns at once, since Sleep(0) would still offer the time slice to other
    // threads. Fractions are cut: 2.9 sleeps for 2.
    if (ms >= 1)
        Sleep(static_cast<DWORD>(ms));
}

} // namespace sim
