#include "settings/ReadBack.h"
#include "settings/Settings.h"
#include "settings/SettingsPath.h"
#include "settings/StateRewrite.h"

#include <windows.h>

namespace {

// The whole file, bytes as they are. Returns 1 with `exists` telling whether there
// was a file, 0 when one is there but cannot be read (held open by another program,
// a folder of that name): then it must not be taken for a missing file.
int32_t ReadWholeFile(const std::string& path, std::string& bytes, int32_t& exists) {
    bytes.clear();
    exists = 0;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 0;
    exists = 1;
    int32_t ok = 1;
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            ok = 0;
            break;
        }
        if (got == 0)
            break;
        bytes.append(chunk, got);
    }
    CloseHandle(file);
    return ok;
}

// A new file holding `bytes`, on the disk before it returns; 1 when it is all
// there. On failure no file of that name is left.
int32_t WriteNewFile(const std::string& path, const std::string& bytes, DWORD attributes) {
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    int32_t ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    if (!ok)
        DeleteFileA(path.c_str());
    return ok;
}

} // namespace

void GetAnsiLeadBytes(LeadByteTable& leadBytes) {
    for (int32_t byte = 0; byte < 256; ++byte)
        leadBytes[byte] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(byte)) ? 1 : 0;
}

int32_t IniWriteState(int32_t state) {
    // The file the reader reads; a module path with no folder leaves nowhere to write.
    const std::string path = SettingsFilePath(PluginModulePath(), SettingsFileName);
    if (path.empty())
        return 0;

    std::string old;
    int32_t exists = 0;
    if (!ReadWholeFile(path, old, exists))
        return 0;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (exists) {
        const DWORD current = GetFileAttributesA(path.c_str());
        // The player's read-only mark holds; Wine would replace such a file anyway.
        if (current == INVALID_FILE_ATTRIBUTES || (current & FILE_ATTRIBUTE_READONLY))
            return 0;
        if (current & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            attributes =
                current & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    }

    LeadByteTable leadBytes;
    GetAnsiLeadBytes(leadBytes);
    const std::string content = RewriteState(old, state, leadBytes);
    // Stored only if the reader reads it: where the reader and the rewrite disagree
    // (Windows' reader and Wine's differ on some files), the player is told so.
    if (exists && content == old)
        return ReadBackState(path) == state ? 1 : 0;

    // Written aside and renamed over the old file, so that a failure or a crash at
    // any point leaves either the old file or the new one, never a part of either.
    const std::string temporary = path + ".tmp";
    if (!WriteNewFile(temporary, content, attributes))
        return 0;
    if (ReadBackState(temporary) != state) {
        DeleteFileA(temporary.c_str());
        return 0;
    }
    // With no file before, one that appeared meanwhile is not ours to replace.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (exists ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExA(temporary.c_str(), path.c_str(), flags)) {
        DeleteFileA(temporary.c_str());
        return 0;
    }
    return 1;
}
