// The settings reader against Wine's real GetModuleFileNameW and GetPrivateProfileIntW.
#include "settings/IniRead.h"
#include "engine/EngineApi.h"
#include "settings/IniWrite.h"
#include "settings/SettingsPath.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const StoredOff = "[main]\r\nstate= 1\r\nkey=65\r\n";

struct ReaderRow {
    const char* name;
    const char* besidePlugin;    // Zarvok.ini beside the module; nullptr: none
    const char* inCurrentFolder; // Zarvok.ini in the current directory; nullptr: none
    const char* key;
    int32_t defaultValue;
    int32_t expected;
};

// A default of 7 where a 0 must come from the file and not from the default.
const ReaderRow ReaderRows[] = {
    {"state 1 with a key line", StoredOff, nullptr, "state", 0, 1},
    {"key line of that file", StoredOff, nullptr, "key", 0, 65},
    {"state 0 with the blank", "[main]\r\nstate= 0\r\nkey=65\r\n", nullptr, "state", 7, 0},
    {"state 0 without the blank", "[main]\r\nstate=0\r\nkey=65\r\n", nullptr, "state", 7, 0},
    {"no state line", "[main]\r\nkey=65\r\n", nullptr, "state", 0, 0},
    {"no state line gives the default", "[main]\r\nkey=65\r\n", nullptr, "state", 7, 7},
    {"state 2", "[main]\r\nstate= 2\r\n", nullptr, "state", 0, 2},
    {"key 65", "[main]\r\nstate= 0\r\nkey=65\r\n", nullptr, "key", 0, 65},
    // The control loop keeps the low 8 bits of the key: 321 is 65 there.
    {"key 321", "[main]\r\nstate= 0\r\nkey=321\r\n", nullptr, "key", 0, 321},
    {"no file", nullptr, nullptr, "state", 7, 7},
    {"file only in the current directory: state", nullptr, StoredOff, "state", 0, 0},
    {"file only in the current directory: key", nullptr, StoredOff, "key", 0, 0},
    {"both files: the plugin's is read", "[main]\r\nstate= 2\r\n", StoredOff, "state", 0, 2},
    {"another section: state", "[other]\r\nstate= 1\r\nkey=65\r\n", nullptr, "state", 0, 0},
    {"another section: key", "[other]\r\nstate= 1\r\nkey=65\r\n", nullptr, "key", 0, 0},
    {"no section header: state", "state= 1\r\nkey=65\r\n", nullptr, "state", 0, 0},
    {"no section header: key", "state= 1\r\nkey=65\r\n", nullptr, "key", 0, 0},
    {"LF line ends", "[main]\nstate= 1\nkey=65\n", nullptr, "state", 0, 1},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF[main]\r\nstate= 1\r\n", nullptr, "state", 0, 1},
    {"other case of section and key", "[MAIN]\r\nState=1\r\n", nullptr, "state", 0, 1},
    {"comment after the value", "[main]\r\nstate= 1 ; 0 runs\r\n", nullptr, "state", 0, 1},
};

} // namespace

TEST(SettingsReader, Table) {
    for (const ReaderRow& row : ReaderRows) {
        SCOPED_TRACE(row.name);
        PluginFolder folder("read");
        CurrentDirectoryElsewhere elsewhere;
        const std::string strayPath = elsewhere.dir + "\\Zarvok.ini";
        if (row.besidePlugin != nullptr)
            WriteFileBytes(folder.iniPath, row.besidePlugin);
        if (row.inCurrentFolder != nullptr)
            WriteFileBytes(strayPath, row.inCurrentFolder);

        EXPECT_EQ(IniReadInt(row.key, row.defaultValue), row.expected);

        DeleteFileA(strayPath.c_str());
    }
}

// A path with no folder would be resolved by the profile functions against the
// Windows directory (a bare name) or elsewhere: no file of ours, so nothing is read.
TEST(SettingsReader, ModulePathWithoutFolderReadsNothing) {
    const wchar_t* const paths[] = {L"Zarvok.asi", L"C:/Games/Zarvok.asi", L""};
    CurrentDirectoryElsewhere elsewhere;
    const std::string strayPath = elsewhere.dir + "\\Zarvok.ini";
    WriteFileBytes(strayPath, StoredOff);
    for (const wchar_t* path : paths) {
        SCOPED_TRACE("module path \"" + NarrowPath(path) + "\"");
        EXPECT_STREQ(SettingsFilePath(path, "Zarvok.ini"), L"");
        EXPECT_EQ(IniReadIntBeside(path, "state", 7), 7);
        EXPECT_EQ(IniReadIntBeside(path, "key", 7), 7);
    }
    DeleteFileA(strayPath.c_str());
}

TEST(SettingsReader, SeesAChangedFileOnTheNextRead) {
    PluginFolder folder("changed");
    WriteFileBytes(folder.iniPath, "[main]\r\nstate= 1\r\nkey=65\r\n");
    EXPECT_EQ(IniReadInt("state", 0), 1);
    // The edit keeps the size and comes at once, which the profile cache must not
    // mistake for no change.
    WriteFileBytes(folder.iniPath, "[main]\r\nstate= 0\r\nkey=66\r\n");
    EXPECT_EQ(IniReadInt("state", 7), 0);
    EXPECT_EQ(IniReadInt("key", 0), 66);
    ASSERT_EQ(IniWriteState(1), 1);
    EXPECT_EQ(IniReadInt("state", 0), 1);
    ASSERT_EQ(IniWriteState(0), 1);
    EXPECT_EQ(IniReadInt("state", 7), 0);
}

TEST(SettingsReader, NoModuleReadsNothing) {
    // A null handle would name the test program, whose folder is not the plugin's.
    PluginModule = nullptr;
    EXPECT_STREQ(PluginModulePath(), L"");
    EXPECT_EQ(IniReadInt("state", 7), 7);
}

// A module path longer than 260 characters, where the cut path's last backslash
// would name the outer folder: the file there must not be the one read.
TEST(SettingsReader, LongModulePathIsNotCut) {
    const std::string base = MakeTempDir("long");
    const std::string outer = base + "\\" + std::string(120, 'o');
    const std::string inner = outer + "\\" + std::string(150, 'i');
    const std::string module = inner + "\\Zarvok.asi";
    ASSERT_LT(outer.size() + 1, static_cast<std::size_t>(MAX_PATH - 1));
    ASSERT_GT(inner.size(), static_cast<std::size_t>(MAX_PATH));
    const std::wstring longPrefix = L"\\\\?\\";
    // Wine's file functions behind RemoveTree stop at 260 characters: take the deep
    // part down by the long-path names first, whatever way the test ends.
    struct LongTreeRemover {
        std::wstring inner;
        std::string base;
        ~LongTreeRemover() {
            DeleteFileW((inner + L"\\Zarvok.asi").c_str());
            DeleteFileW((inner + L"\\Zarvok.ini").c_str());
            DeleteFileW((inner + L"\\" + WidePath(TemporaryFileName(0))).c_str());
            RemoveDirectoryW(inner.c_str());
            RemoveTree(base);
        }
    } remover{longPrefix + WidePath(inner), base};
    ASSERT_TRUE(CreateDirectoryW((longPrefix + WidePath(outer)).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((longPrefix + WidePath(inner)).c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(WidePath(WinPath(ZARVOK_FIXTURE_MODULE)).c_str(),
                          (longPrefix + WidePath(module)).c_str(), FALSE));
    WriteFileBytes(outer + "\\Zarvok.ini", "[main]\r\nstate= 7\r\n");
    const std::string right = "[main]\r\nstate= 3\r\n";
    const HANDLE file =
        CreateFileW((longPrefix + WidePath(inner) + L"\\Zarvok.ini").c_str(), GENERIC_WRITE, 0,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, right.data(), static_cast<DWORD>(right.size()), &written, nullptr);
    CloseHandle(file);

    const HMODULE loaded = LoadLibraryW(WidePath(module).c_str());
    ASSERT_NE(loaded, nullptr) << "error " << GetLastError();
    PluginModule = loaded;
    EXPECT_TRUE(PluginModulePath() == WidePath(module));
    const int32_t state = IniReadInt("state", 9);
    EXPECT_NE(state, 7) << "read the file of the cut path's folder";
    // Checked under Wine 8: the profile functions (as Windows' without long-path
    // support) open no file by a path of 260 characters or more, so the default
    // comes back. The writer reports the state unstored: Windows' CreateFileW opens
    // no such path, and under Wine, which opens it, the read-back reads no state.
    EXPECT_EQ(state, 9);
    EXPECT_EQ(IniWriteState(1), 0);
    EXPECT_EQ(ReadFileBytes(outer + "\\Zarvok.ini"), "[main]\r\nstate= 7\r\n");
    EXPECT_EQ(ListFolder(outer), (std::vector<std::string>{"Zarvok.ini", std::string(150, 'i')}));
    EXPECT_EQ(ReadFileBytes(remover.inner + L"\\Zarvok.ini"), right);
    EXPECT_TRUE(ListFolder(remover.inner) ==
                (std::vector<std::wstring>{L"Zarvok.asi", L"Zarvok.ini"}))
        << "a temporary file was left";
    PluginModule = nullptr;
    FreeLibrary(loaded);
}

// Measured under Wine 8: the profile reader, wide or narrow, reads a file by a path of
// up to 259 characters and gives the default for one of 260 or more, as Windows'
// MAX_PATH rule has it. The writer reads the state back from its temporary file, whose
// name is no longer than Zarvok.ini: wherever the file reads, a press that switches
// the plugin off is stored, and beyond that it cannot be, and says so. (A press that
// switches it on would pass the read-back anyway: the reader's default is on.) Before,
// the temporary file was Zarvok.ini.tmp, four characters longer, and a press from 256
// characters on was not stored although the file read.
TEST(SettingsReader, PathLengthsAroundTheReadersLimit) {
    const struct {
        std::size_t length; // of the settings file's full path
        bool reads;
        bool stores;
    } rows[] = {{255, true, true}, {256, true, true}, {259, true, true}, {260, false, false}};
    const std::string base = MakeTempDir("length");
    const std::wstring longPrefix = L"\\\\?\\";
    for (const auto& row : rows) {
        SCOPED_TRACE("a settings path of " + std::to_string(row.length) + " characters");
        const std::size_t name = row.length - base.size() - std::strlen("\\\\Zarvok.ini");
        const std::wstring dir = WidePath(base + "\\" + std::string(name, 'd'));
        const std::wstring ini = dir + L"\\Zarvok.ini";
        ASSERT_EQ(ini.size(), row.length);
        ASSERT_TRUE(CreateDirectoryW((longPrefix + dir).c_str(), nullptr));
        ASSERT_TRUE(CopyFileW(WidePath(WinPath(ZARVOK_FIXTURE_MODULE)).c_str(),
                              (longPrefix + dir + L"\\Zarvok.asi").c_str(), FALSE));
        const std::string before = "[main]\r\nstate= 0\r\nkey=77\r\n";
        WriteFileBytes(longPrefix + ini, before);
        const HMODULE loaded = LoadLibraryW((dir + L"\\Zarvok.asi").c_str());
        ASSERT_NE(loaded, nullptr) << "error " << GetLastError();
        PluginModule = loaded;

        EXPECT_EQ(IniReadInt("key", 9), row.reads ? 77 : 9);
        EXPECT_EQ(IniWriteState(1), row.stores ? 1 : 0);
        EXPECT_EQ(ReadFileBytes(longPrefix + ini),
                  row.stores ? "[main]\r\nstate= 1\r\nkey=77\r\n" : before);
        EXPECT_TRUE(ListFolder(longPrefix + dir) ==
                    (std::vector<std::wstring>{L"Zarvok.asi", L"Zarvok.ini"}))
            << "a temporary file was left";

        PluginModule = nullptr;
        FreeLibrary(loaded);
        DeleteFileW((longPrefix + dir + L"\\Zarvok.asi").c_str());
        DeleteFileW((longPrefix + ini).c_str());
        DeleteFileW((longPrefix + dir + L"\\" + WidePath(TemporaryFileName(0))).c_str());
        RemoveDirectoryW((longPrefix + dir).c_str());
    }
    RemoveTree(base);
}

TEST(PluginDirectory, Table) {
    const struct {
        const char* name;
        const wchar_t* modulePath;
        const wchar_t* expected;
    } rows[] = {
        {"full path", L"C:\\Games\\Data\\Zarvok.asi", L"C:\\Games\\Data\\"},
        {"drive root", L"C:\\Zarvok.asi", L"C:\\"},
        {"only the last backslash counts", L"C:\\a\\b\\\\Zarvok.asi", L"C:\\a\\b\\\\"},
        {"network share", L"\\\\host\\share\\Zarvok.asi", L"\\\\host\\share\\"},
        {"ends in a backslash", L"C:\\Games\\", L"C:\\Games\\"},
        {"no backslash", L"Zarvok.asi", L""},
        {"forward slashes do not count", L"C:/Games/Zarvok.asi", L""},
        {"slash after the last backslash", L"C:\\Games/Data/Zarvok.asi", L"C:\\"},
        // A UTF-16 unit whose low byte is a backslash's (U+FF5C, a full-width bar) is
        // no backslash, and a letter outside the BMP (two units) is kept whole.
        {"full-width bar", L"C:\\Games\uFF5CData\uFF5CZarvok.asi", L"C:\\"},
        {"emoji in the folder", L"C:\\\U0001F3AE\\Zarvok.asi", L"C:\\\U0001F3AE\\"},
        {"empty", L"", L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(std::wstring(row.modulePath, GetPluginDirectory(row.modulePath)) ==
                    row.expected);
    }
}

// The settings path is built in a buffer of ModulePathSize characters, terminator
// included: a path that would not fit is no path, never a cut one.
TEST(SettingsFilePath, FitsItsBufferOrIsEmpty) {
    const std::wstring name = L"Zarvok.ini";
    for (const std::size_t length : {ModulePathSize - 1, std::size_t{ModulePathSize}}) {
        SCOPED_TRACE("a settings path of " + std::to_string(length) + " characters");
        const std::wstring directory =
            L"C:\\" + std::wstring(length - name.size() - 4, L'd') + L"\\";
        const std::wstring module = directory + L"Zarvok.asi";
        const std::wstring expected = length < ModulePathSize ? directory + name : L"";
        ASSERT_EQ(directory.size() + name.size(), length);
        EXPECT_TRUE(SettingsFilePath(module.c_str(), "Zarvok.ini") == expected);
    }
}
