// The settings reader against Wine's real GetModuleFileNameA and GetPrivateProfileIntA.
#include "engine/EngineApi.h"
#include "settings/Settings.h"
#include "settings/SettingsPath.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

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

        EXPECT_EQ(IniReadInt("Zarvok.ini", "main", row.key, row.defaultValue), row.expected);

        DeleteFileA(strayPath.c_str());
    }
}

// A path with no folder would be resolved by the profile functions against the
// Windows directory (a bare name) or elsewhere: no file of ours, so nothing is read.
TEST(SettingsReader, ModulePathWithoutFolderReadsNothing) {
    const char* const paths[] = {"Zarvok.asi", "C:/Games/Zarvok.asi", ""};
    CurrentDirectoryElsewhere elsewhere;
    const std::string strayPath = elsewhere.dir + "\\Zarvok.ini";
    WriteFileBytes(strayPath, StoredOff);
    for (const char* path : paths) {
        SCOPED_TRACE(std::string("module path \"") + path + "\"");
        EXPECT_STREQ(SettingsFilePath(path, "Zarvok.ini"), "");
        EXPECT_EQ(IniReadIntBeside(path, "Zarvok.ini", "main", "state", 7), 7);
        EXPECT_EQ(IniReadIntBeside(path, "Zarvok.ini", "main", "key", 7), 7);
    }
    DeleteFileA(strayPath.c_str());
}

TEST(SettingsReader, SeesAChangedFileOnTheNextRead) {
    PluginFolder folder("changed");
    WriteFileBytes(folder.iniPath, "[main]\r\nstate= 1\r\nkey=65\r\n");
    EXPECT_EQ(IniReadInt("Zarvok.ini", "main", "state", 0), 1);
    // The edit keeps the size and comes at once, which the profile cache must not
    // mistake for no change.
    WriteFileBytes(folder.iniPath, "[main]\r\nstate= 0\r\nkey=66\r\n");
    EXPECT_EQ(IniReadInt("Zarvok.ini", "main", "state", 7), 0);
    EXPECT_EQ(IniReadInt("Zarvok.ini", "main", "key", 0), 66);
    ASSERT_EQ(IniWriteState(1), 1);
    EXPECT_EQ(IniReadInt("Zarvok.ini", "main", "state", 0), 1);
    ASSERT_EQ(IniWriteState(0), 1);
    EXPECT_EQ(IniReadInt("Zarvok.ini", "main", "state", 7), 0);
}

TEST(SettingsReader, NoModuleReadsNothing) {
    // A null handle would name the test program, whose folder is not the plugin's.
    PluginModule = nullptr;
    EXPECT_STREQ(PluginModulePath(), "");
    EXPECT_EQ(IniReadInt("Zarvok.ini", "main", "state", 7), 7);
}

namespace {

std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

} // namespace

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
            RemoveDirectoryW(inner.c_str());
            RemoveTree(base);
        }
    } remover{longPrefix + Wide(inner), base};
    ASSERT_TRUE(CreateDirectoryW((longPrefix + Wide(outer)).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((longPrefix + Wide(inner)).c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(Wide(WinPath(ZARVOK_FIXTURE_MODULE)).c_str(),
                          (longPrefix + Wide(module)).c_str(), FALSE));
    WriteFileBytes(outer + "\\Zarvok.ini", "[main]\r\nstate= 7\r\n");
    const std::string right = "[main]\r\nstate= 3\r\n";
    const HANDLE file =
        CreateFileW((longPrefix + Wide(inner) + L"\\Zarvok.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, right.data(), static_cast<DWORD>(right.size()), &written, nullptr);
    CloseHandle(file);

    const HMODULE loaded = LoadLibraryW(Wide(module).c_str());
    ASSERT_NE(loaded, nullptr) << "error " << GetLastError();
    PluginModule = loaded;
    EXPECT_EQ(std::string(PluginModulePath()), module);
    const int32_t state = IniReadInt("Zarvok.ini", "main", "state", 9);
    EXPECT_NE(state, 7) << "read the file of the cut path's folder";
    // Checked under Wine 8: the profile functions (as Windows' without long-path
    // support) open no file by a path over 260 characters, so the default comes
    // back; the writer cannot open the file either and reports the state unstored.
    EXPECT_EQ(state, 9);
    EXPECT_EQ(IniWriteState(1), 0);
    EXPECT_EQ(ReadFileBytes(outer + "\\Zarvok.ini"), "[main]\r\nstate= 7\r\n");
    EXPECT_EQ(ListFolder(outer), (std::vector<std::string>{"Zarvok.ini", std::string(150, 'i')}));
    PluginModule = nullptr;
    FreeLibrary(loaded);
}

TEST(PluginDirectory, Table) {
    const struct {
        const char* name;
        const char* modulePath;
        const char* expected;
    } rows[] = {
        {"full path", "C:\\Games\\Data\\Zarvok.asi", "C:\\Games\\Data\\"},
        {"drive root", "C:\\Zarvok.asi", "C:\\"},
        {"only the last backslash counts", "C:\\a\\b\\\\Zarvok.asi", "C:\\a\\b\\\\"},
        {"network share", "\\\\host\\share\\Zarvok.asi", "\\\\host\\share\\"},
        {"ends in a backslash", "C:\\Games\\", "C:\\Games\\"},
        {"no backslash", "Zarvok.asi", ""},
        {"forward slashes do not count", "C:/Games/Zarvok.asi", ""},
        {"slash after the last backslash", "C:\\Games/Data/Zarvok.asi", "C:\\"},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string(row.modulePath, GetPluginDirectory(row.modulePath)), row.expected);
    }
}

// The settings path is built in a buffer of ModulePathSize characters, terminator
// included: a path that would not fit is no path, never a cut one.
TEST(SettingsFilePath, FitsItsBufferOrIsEmpty) {
    const std::string name = "Zarvok.ini";
    for (const std::size_t length : {ModulePathSize - 1, std::size_t{ModulePathSize}}) {
        SCOPED_TRACE("a settings path of " + std::to_string(length) + " characters");
        const std::string directory = "C:\\" + std::string(length - name.size() - 4, 'd') + "\\";
        const std::string module = directory + "Zarvok.asi";
        const std::string expected = length < ModulePathSize ? directory + name : "";
        ASSERT_EQ(directory.size() + name.size(), length);
        EXPECT_EQ(std::string(SettingsFilePath(module.c_str(), name.c_str())), expected);
    }
}
