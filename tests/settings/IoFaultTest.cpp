// The state writer when the file functions fail part-way, injected at the platform
// edge: this program points its own imports of KERNEL32's file functions, which the
// writer linked into it calls through, at wrappers that fail on the temporary file
// (or, in two rows, on the old file's marks and its read) as a row asks. Whatever fails, the press
// says "not saved", Zarvok.ini keeps every byte and no part-written temporary file is left. And the
// new file is on the disk before it replaces the old one.
#include "settings/Settings.h"
#include "tests/settings/HotkeyPress.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/ImportPatch.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

enum class Fault {
    None,
    MarksUnknown, // the old file's attributes cannot be read from its handle
    ReadFails,    // the old file's bytes cannot be read: an I/O error, not its end
    // Not a failure: the old file's attributes as Windows gives them for a file without
    // the archive mark, which Wine gives every file.
    MarksWithoutArchive,
    CreateFails,
    WriteFails,
    WriteHalfThenFails,
    WriteComesShort, // all but the last three bytes written, and reported as written
    FlushFails,
    CloseFails,
    MoveFails,
};

Fault Armed = Fault::None;
int Injected = 0;                            // faults met since the row began
HANDLE Temporary = INVALID_HANDLE_VALUE;     // the temporary file while it is open
HANDLE OldFile = INVALID_HANDLE_VALUE;       // Zarvok.ini opened for reading
std::vector<std::string> TemporaryFileCalls; // in order

decltype(&CreateFileW) RealCreateFileW = nullptr;
decltype(&WriteFile) RealWriteFile = nullptr;
decltype(&ReadFile) RealReadFile = nullptr;
decltype(&FlushFileBuffers) RealFlushFileBuffers = nullptr;
decltype(&CloseHandle) RealCloseHandle = nullptr;
decltype(&MoveFileExW) RealMoveFileExW = nullptr;
decltype(&GetFileInformationByHandle) RealGetFileInformationByHandle = nullptr;

// One of the writer's temporary names: the stem and two characters, last in the path.
bool IsTemporaryFile(LPCWSTR path) {
    const std::wstring name = path;
    const std::wstring stem = L"\\" + WidePath(TemporaryFileStem);
    const std::wstring::size_type at = name.rfind(stem);
    return at != std::wstring::npos && name.size() == at + stem.size() + 2;
}

// Fails as the row asks when `fault` is armed; counts it.
bool Fails(Fault fault, DWORD error) {
    if (Armed != fault)
        return false;
    ++Injected;
    SetLastError(error);
    return true;
}

HANDLE WINAPI TestCreateFileW(LPCWSTR path, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model) {
    if (!IsTemporaryFile(path) || !(access & GENERIC_WRITE)) {
        const HANDLE file =
            RealCreateFileW(path, access, share, security, disposition, flags, model);
        const std::wstring name = path;
        if (!(access & GENERIC_WRITE) && name.size() > 11 &&
            name.compare(name.size() - 11, 11, L"\\Zarvok.ini") == 0)
            OldFile = file;
        return file;
    }
    TemporaryFileCalls.push_back("CreateFileW");
    if (Fails(Fault::CreateFails, ERROR_DISK_FULL))
        return INVALID_HANDLE_VALUE;
    Temporary = RealCreateFileW(path, access, share, security, disposition, flags, model);
    return Temporary;
}

BOOL WINAPI TestWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written,
                          LPOVERLAPPED overlapped) {
    if (file != Temporary)
        return RealWriteFile(file, bytes, size, written, overlapped);
    TemporaryFileCalls.push_back("WriteFile");
    if (Fails(Fault::WriteFails, ERROR_DISK_FULL)) {
        *written = 0;
        return FALSE;
    }
    if (Fails(Fault::WriteHalfThenFails, ERROR_DISK_FULL)) {
        RealWriteFile(file, bytes, size / 2, written, overlapped);
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    if (Fails(Fault::WriteComesShort, 0))
        return RealWriteFile(file, bytes, size - 3, written, overlapped);
    return RealWriteFile(file, bytes, size, written, overlapped);
}

BOOL WINAPI TestReadFile(HANDLE file, LPVOID bytes, DWORD size, LPDWORD read,
                         LPOVERLAPPED overlapped) {
    if (file == OldFile && Fails(Fault::ReadFails, ERROR_IO_DEVICE)) {
        *read = 0;
        return FALSE;
    }
    return RealReadFile(file, bytes, size, read, overlapped);
}

BOOL WINAPI TestFlushFileBuffers(HANDLE file) {
    if (file != Temporary)
        return RealFlushFileBuffers(file);
    TemporaryFileCalls.push_back("FlushFileBuffers");
    return Fails(Fault::FlushFails, ERROR_IO_DEVICE) ? FALSE : RealFlushFileBuffers(file);
}

BOOL WINAPI TestCloseHandle(HANDLE handle) {
    if (handle != Temporary || handle == INVALID_HANDLE_VALUE)
        return RealCloseHandle(handle);
    TemporaryFileCalls.push_back("CloseHandle");
    Temporary = INVALID_HANDLE_VALUE;
    const BOOL closed = RealCloseHandle(handle);
    return Fails(Fault::CloseFails, ERROR_IO_DEVICE) ? FALSE : closed;
}

BOOL WINAPI TestGetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
    if (Fails(Fault::MarksUnknown, ERROR_IO_DEVICE))
        return FALSE;
    const BOOL got = RealGetFileInformationByHandle(file, information);
    if (got && Armed == Fault::MarksWithoutArchive) {
        ++Injected;
        DWORD& marks = information->dwFileAttributes;
        marks &= ~DWORD{FILE_ATTRIBUTE_ARCHIVE};
        if (marks == 0)
            marks = FILE_ATTRIBUTE_NORMAL; // what a file with no mark at all reports
    }
    return got;
}

BOOL WINAPI TestMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (!IsTemporaryFile(from))
        return RealMoveFileExW(from, to, flags);
    std::string call = "MoveFileExW";
    if (flags & MOVEFILE_REPLACE_EXISTING)
        call += " replacing";
    if (flags & MOVEFILE_WRITE_THROUGH)
        call += " write-through";
    TemporaryFileCalls.push_back(call);
    return Fails(Fault::MoveFails, ERROR_ACCESS_DENIED) ? FALSE : RealMoveFileExW(from, to, flags);
}

class SettingsWriterIo : public testing::Test {
  protected:
    void SetUp() override {
        static const bool patched = [] {
            const char* kernel = "KERNEL32.dll";
            // A writer that never flushes imports no FlushFileBuffers: the order of
            // the calls shows it.
            PatchImport(kernel, "FlushFileBuffers", &TestFlushFileBuffers, RealFlushFileBuffers);
            return PatchImport(kernel, "CreateFileW", &TestCreateFileW, RealCreateFileW) > 0 &&
                   PatchImport(kernel, "WriteFile", &TestWriteFile, RealWriteFile) > 0 &&
                   PatchImport(kernel, "ReadFile", &TestReadFile, RealReadFile) > 0 &&
                   PatchImport(kernel, "CloseHandle", &TestCloseHandle, RealCloseHandle) > 0 &&
                   PatchImport(kernel, "MoveFileExW", &TestMoveFileExW, RealMoveFileExW) > 0 &&
                   PatchImport(kernel, "GetFileInformationByHandle",
                               &TestGetFileInformationByHandle, RealGetFileInformationByHandle) > 0;
        }();
        ASSERT_TRUE(patched) << "the file functions are not imported by name";
        Begin(Fault::None);
    }
    void TearDown() override { Armed = Fault::None; }

    static void Begin(Fault fault) {
        Armed = fault;
        Injected = 0;
        Temporary = INVALID_HANDLE_VALUE;
        OldFile = INVALID_HANDLE_VALUE;
        TemporaryFileCalls.clear();
    }

    HotkeyPresses presses;
};

const std::string Stored = "; mine\r\n[main]\r\nstate= 0\r\nkey=65\r\n";

} // namespace

TEST_F(SettingsWriterIo, AFailurePartWayLeavesTheOldFileAndNoTemporaryFile) {
    const struct {
        const char* name;
        Fault fault;
    } rows[] = {
        {"the old file's marks cannot be read", Fault::MarksUnknown},
        {"the old file cannot be read", Fault::ReadFails},
        {"the temporary file cannot be made", Fault::CreateFails},
        {"the write fails", Fault::WriteFails},
        {"the write fails half-way", Fault::WriteHalfThenFails},
        {"the write comes three bytes short", Fault::WriteComesShort},
        {"the flush fails", Fault::FlushFails},
        {"the close fails", Fault::CloseFails},
        {"the replace fails", Fault::MoveFails},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PluginFolder folder("io");
        WriteFileBytes(folder.iniPath, Stored);
        const DWORD attributes = GetFileAttributesA(folder.iniPath.c_str());
        Begin(row.fault);
        EXPECT_EQ(presses.Press(), NotSavedText);
        EXPECT_GT(Injected, 0) << "the fault was never met";
        Begin(Fault::None);
        EXPECT_EQ(Shown(ReadFileBytes(folder.iniPath)), Shown(Stored));
        EXPECT_EQ(GetFileAttributesA(folder.iniPath.c_str()), attributes);
        EXPECT_EQ(ListFolder(folder.dir), (std::vector<std::string>{"Zarvok.asi", "Zarvok.ini"}))
            << "a temporary file was left";
        // Once the fault is gone, the next press is stored.
        EXPECT_EQ(presses.Press(), InactivatedText);
        EXPECT_EQ(ReadState(folder.iniPath), 1);
    }
}

// The hidden and system marks a player may set, alone and together, on the settings
// file: each press is saved, and those marks stay. The file's marks as Wine gives them
// (every file archive), and as Windows gives them for a file without the archive mark
// (a player's attrib -a), which no file here can have.
TEST_F(SettingsWriterIo, EveryPressIsSavedAndTheFileKeepsItsMarks) {
    constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (const Fault given : {Fault::None, Fault::MarksWithoutArchive})
        for (const DWORD marks : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_HIDDEN},
                                  DWORD{FILE_ATTRIBUTE_SYSTEM}, Kept}) {
            SCOPED_TRACE("marks " + std::to_string(marks) +
                         (given == Fault::None ? "" : ", without the archive mark"));
            PluginFolder folder("marks");
            WriteFileBytes(folder.iniPath, Stored);
            ASSERT_TRUE(SetFileAttributesA(folder.iniPath.c_str(), marks));
            ASSERT_EQ(GetFileAttributesA(folder.iniPath.c_str()) & Kept, marks & Kept);
            Begin(given);
            EXPECT_EQ(presses.Press(), InactivatedText);
            EXPECT_EQ(GetFileAttributesA(folder.iniPath.c_str()) & Kept, marks & Kept);
            EXPECT_EQ(presses.Press(), ActivatedText);
            EXPECT_EQ(Injected, given == Fault::None ? 0 : 2)
                << "each press reads the old file's marks once";
            Begin(Fault::None);
            EXPECT_EQ(ReadState(folder.iniPath), 0);
            EXPECT_EQ(GetFileAttributesA(folder.iniPath.c_str()) & Kept, marks & Kept);
            EXPECT_EQ(ListFolder(folder.dir),
                      (std::vector<std::string>{"Zarvok.asi", "Zarvok.ini"}));
            SetFileAttributesA(folder.iniPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
}

// The new file is flushed and closed before it is renamed over the old one, and the
// rename is written through: a power loss then leaves one file or the other whole.
TEST_F(SettingsWriterIo, TheNewFileIsOnTheDiskBeforeTheReplace) {
    const struct {
        const char* name;
        bool exists;
        const char* move;
    } rows[] = {
        {"a file to replace", true, "MoveFileExW replacing write-through"},
        {"no file yet", false, "MoveFileExW write-through"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PluginFolder folder("flush");
        if (row.exists)
            WriteFileBytes(folder.iniPath, Stored);
        Begin(Fault::None);
        EXPECT_EQ(presses.Press(), InactivatedText);
        EXPECT_EQ(TemporaryFileCalls,
                  (std::vector<std::string>{"CreateFileW", "WriteFile", "FlushFileBuffers",
                                            "CloseHandle", row.move}));
    }
}
