#include "settings/IniWrite.h"

#include "settings/IniRead.h"
#include "settings/ReadBack.h"
#include "settings/Settings.h"
#include "settings/SettingsPath.h"
#include "settings/StateRewrite.h"

#include <windows.h>

#include <cstring>

namespace {

// OldBytes holds the file as it was, with one byte more than the largest file
// rewritten so that a larger one shows; NewBytes holds the file as it is to be, which
// is no larger, and TemporaryPath the temporary file's path, which is no longer than
// the settings file's. Only IniWriteState uses them, on the script thread, which makes
// every settings call.
char OldBytes[MaxSettingsFileSize + 1];
char NewBytes[MaxSettingsFileSize];
wchar_t TemporaryPath[ModulePathSize];

constexpr uint32_t NameLength(const char* name) {
    return *name == '\0' ? 0 : 1 + NameLength(name + 1);
}
static_assert(NameLength(TemporaryFileStem) + 2 <= NameLength(SettingsFileName),
              "a temporary file's name is no longer than the settings file's");
static_assert(TemporaryFileNames <= 100, "two digits name every temporary file");

// Reads the whole file into OldBytes. Returns 1 with `exists` telling whether there
// was a file, and `marks` its attributes; returns 0 when one is there but cannot be
// read (held open by another program, a folder of that name) or is too large to
// rewrite, since it must then not be taken for a missing file. The marks come from
// the handle the bytes come from, so that both are those of one file: where
// Zarvok.ini is a link, of the file it leads to, on Windows as under Wine.
int32_t ReadWholeFile(const wchar_t* path, uint32_t& size, int32_t& exists, DWORD& marks) {
    size = 0;
    exists = 0;
    const HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 0;
    exists = 1;
    BY_HANDLE_FILE_INFORMATION information;
    int32_t ok = 0;
    if (GetFileInformationByHandle(file, &information)) {
        ok = 1;
        marks = information.dwFileAttributes;
    }
    // The loop reads a page at a time: the read may touch every page of the room it
    // is offered (Wine's does), and a settings file is a page or two.
    while (ok && size < sizeof OldBytes) {
        const DWORD room = sizeof OldBytes - size < 4096 ? sizeof OldBytes - size : 4096;
        DWORD got = 0;
        if (!ReadFile(file, OldBytes + size, room, &got, nullptr)) {
            ok = 0;
            break;
        }
        if (got == 0)
            break;
        size += got;
    }
    CloseHandle(file);
    return ok && size <= MaxSettingsFileSize ? 1 : 0;
}

// Makes TemporaryPath name the temporary file `index` in the folder of the settings
// file at `path`, whose folder part is `folder` characters long.
void NameTemporaryFile(const wchar_t* path, uint32_t folder, uint32_t index) {
    std::memcpy(TemporaryPath, path, folder * sizeof(wchar_t));
    wchar_t* name = TemporaryPath + folder;
    for (const char* stem = TemporaryFileStem; *stem != '\0'; ++stem)
        *name++ = static_cast<unsigned char>(*stem);
    *name++ = static_cast<wchar_t>(L'0' + index / 10);
    *name++ = static_cast<wchar_t>(L'0' + index % 10);
    *name = L'\0';
}

// Makes a new file holding `bytes` beside the settings file at `path`, under the
// first temporary name that nothing holds, and puts it on the disk before it returns.
// Returns 1 when it is all there, with TemporaryPath naming it. CREATE_NEW makes only
// a name that is free: it refuses one that a file, a folder or a link holds, a
// dangling link included, and follows no link. Under Wine no Win32 call tells a
// Linux symbolic link from its target, and a delete or a change of marks through one
// reaches the target, so the writer never touches a name that it did not make in
// this call: a taken one (a leftover of a crash, or anything else) stays as it is and
// the next is tried. On failure the file it made is removed, and nothing else.
int32_t WriteNewFile(const wchar_t* path, const char* bytes, uint32_t size, DWORD attributes) {
    const uint32_t folder = GetPluginDirectory(path);
    HANDLE file = INVALID_HANDLE_VALUE;
    for (uint32_t index = 0; index < TemporaryFileNames && file == INVALID_HANDLE_VALUE; ++index) {
        NameTemporaryFile(path, folder, index);
        file =
            CreateFileW(TemporaryPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return 0;
    }
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    int32_t ok = WriteFile(file, bytes, size, &written, nullptr) && written == size &&
                 FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    if (!ok)
        DeleteFileW(TemporaryPath);
    return ok;
}

// Returns the attributes the new file is made with, given those of the old one, so
// that a hidden or system file stays one, or 0 when the file is not to be replaced.
DWORD NewFileAttributes(DWORD current, int32_t exists) {
    if (!exists)
        return FILE_ATTRIBUTE_NORMAL;
    // The player's read-only mark holds; Wine would replace such a file anyway.
    if (current & FILE_ATTRIBUTE_READONLY)
        return 0;
    if (current & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        return current & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    return FILE_ATTRIBUTE_NORMAL;
}

} // namespace

void GetAnsiLeadBytes(LeadByteTable& leadBytes) {
    for (int32_t byte = 0; byte < 256; ++byte)
        leadBytes[byte] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(byte)) ? 1 : 0;
}

int32_t IniWriteState(int32_t state) {
    // The writer writes the file the reader reads; a module path with no folder
    // leaves nowhere to write.
    const wchar_t* path = SettingsFilePath(PluginModulePath(), SettingsFileName);
    if (path[0] == L'\0')
        return 0;

    uint32_t oldSize = 0;
    int32_t exists = 0;
    DWORD marks = 0;
    if (!ReadWholeFile(path, oldSize, exists, marks))
        return 0;
    const DWORD attributes = NewFileAttributes(marks, exists);
    if (attributes == 0)
        return 0;

    // The new file must be one that a later press can rewrite again: a rewrite that
    // would come out larger than MaxSettingsFileSize does not fit NewBytes, and the
    // file is left as it was.
    LeadByteTable leadBytes;
    GetAnsiLeadBytes(leadBytes);
    const uint32_t newSize =
        RewriteState(OldBytes, oldSize, state, leadBytes, NewBytes, sizeof NewBytes);
    if (newSize == 0)
        return 0;
    // The state counts as stored only if the reader reads it: where the reader and
    // the rewrite disagree (Windows' reader and Wine's differ on some files), the
    // player is told so.
    if (exists && newSize == oldSize && std::memcmp(NewBytes, OldBytes, oldSize) == 0)
        return ReadBackState(path) == state ? 1 : 0;

    // The new file is written aside and renamed over the old one, so that a failure
    // or a crash at any point leaves either the old file or the new one, never a part
    // of either. The rename replaces the name Zarvok.ini: where that is a link (a mod
    // manager may place the file as a hard or symbolic link), the link becomes a
    // plain file and the file it led to stays as it was.
    if (!WriteNewFile(path, NewBytes, newSize, attributes))
        return 0;
    if (ReadBackState(TemporaryPath) != state) {
        DeleteFileW(TemporaryPath);
        return 0;
    }
    // With no file before, one that appeared meanwhile is not ours to replace.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (exists ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(TemporaryPath, path, flags)) {
        DeleteFileW(TemporaryPath);
        return 0;
    }
    return 1;
}
