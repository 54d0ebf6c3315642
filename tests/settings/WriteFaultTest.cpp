// The state writer when the file cannot be replaced: it reports that the state was
// not stored, the old file keeps every byte, and no temporary file stays behind.
#include "engine/EngineApi.h"
#include "settings/IniWrite.h"
#include "settings/Settings.h"
#include "tests/settings/HotkeyPress.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string Stored = "; mine\r\n[main]\r\nstate= 0\r\nkey=65\r\n";

// What the folder holds: each entry's name, attributes, last write time and bytes (a
// folder's names). After a refused write, the same again.
std::vector<std::string> Look(const std::string& dir) {
    std::vector<std::string> scene;
    for (const std::string& name : ListFolder(dir)) {
        const std::string path = dir + "\\" + name;
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
        std::string content;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            for (const std::string& inside : ListFolder(path))
                content += inside + "\n";
        else
            content = ReadFileBytes(path);
        scene.push_back(name + ": attributes " + std::to_string(data.dwFileAttributes) +
                        ", written " + std::to_string(data.ftLastWriteTime.dwHighDateTime) + ":" +
                        std::to_string(data.ftLastWriteTime.dwLowDateTime) + ", " + Shown(content));
    }
    return scene;
}

void ExpectRefusedAndUntouched(const std::string& dir) {
    const std::vector<std::string> before = Look(dir);
    EXPECT_EQ(IniWriteState(1), 0);
    EXPECT_EQ(Look(dir), before) << "the folder changed";
}

} // namespace

TEST(SettingsWriterFaults, ReadOnlyFile) {
    PluginFolder folder("readonly");
    WriteFileBytes(folder.iniPath, Stored);
    ASSERT_TRUE(SetFileAttributesA(folder.iniPath.c_str(), FILE_ATTRIBUTE_READONLY));
    ExpectRefusedAndUntouched(folder.dir);
    EXPECT_EQ(ReadState(folder.iniPath), 0);
    SetFileAttributesA(folder.iniPath.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SettingsWriterFaults, FileHeldOpenSharingNothing) {
    PluginFolder folder("held");
    WriteFileBytes(folder.iniPath, Stored);
    const HANDLE held = CreateFileA(folder.iniPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ExpectRefusedAndUntouched(folder.dir);
    CloseHandle(held);
    // Once let go, the next toggle stores.
    EXPECT_EQ(IniWriteState(1), 1);
    EXPECT_EQ(ReadState(folder.iniPath), 1);
}

// The file can be read, but the replace is refused while another handle is open
// (under Wine whatever that handle shares; on Windows unless it shares delete).
TEST(SettingsWriterFaults, FileHeldOpenForReading) {
    PluginFolder folder("heldread");
    WriteFileBytes(folder.iniPath, Stored);
    const HANDLE held =
        CreateFileA(folder.iniPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ExpectRefusedAndUntouched(folder.dir);
    CloseHandle(held);
    EXPECT_EQ(ReadState(folder.iniPath), 0);
}

TEST(SettingsWriterFaults, FolderInPlaceOfTheFile) {
    PluginFolder folder("folder");
    ASSERT_TRUE(CreateDirectoryA(folder.iniPath.c_str(), nullptr));
    WriteFileBytes(folder.iniPath + "\\inside.txt", "kept");
    ExpectRefusedAndUntouched(folder.dir);
    EXPECT_TRUE(GetFileAttributesA(folder.iniPath.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(ReadFileBytes(folder.iniPath + "\\inside.txt"), "kept");
}

// A refusal that comes before the write leaves everything as it was, a leftover
// Zarvok.ini.tmp included: the writer clears and replaces a leftover only when it
// goes on to write. Taking a file it cannot read for a missing one would go on, and
// the replace would then fail too, so the press would still say "not saved": only
// the leftover shows it.
TEST(SettingsWriterFaults, RefusalsBeforeTheWriteKeepALeftoverTemporaryFile) {
    enum Refusal { ReadOnly, HeldSharingNothing, FolderInPlace, TooLarge };
    const struct {
        const char* name;
        Refusal refusal;
    } rows[] = {
        {"read-only Zarvok.ini", ReadOnly},
        {"Zarvok.ini held open sharing nothing", HeldSharingNothing},
        {"a folder in place of Zarvok.ini", FolderInPlace},
        {"Zarvok.ini larger than the writer rewrites", TooLarge},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PluginFolder folder("refused");
        const std::string leftover = folder.iniPath + ".tmp";
        WriteFileBytes(leftover, "[main]\r\nstate= 1\r\nke");
        ASSERT_TRUE(
            SetFileAttributesA(leftover.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        HANDLE held = INVALID_HANDLE_VALUE;
        if (row.refusal == FolderInPlace) {
            ASSERT_TRUE(CreateDirectoryA(folder.iniPath.c_str(), nullptr));
            WriteFileBytes(folder.iniPath + "\\inside.txt", "kept");
        } else {
            WriteFileBytes(folder.iniPath, row.refusal == TooLarge
                                               ? Stored + std::string(MaxSettingsFileSize, ';')
                                               : Stored);
        }
        if (row.refusal == ReadOnly) {
            ASSERT_TRUE(SetFileAttributesA(folder.iniPath.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        if (row.refusal == HeldSharingNothing) {
            held = CreateFileA(folder.iniPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        ExpectRefusedAndUntouched(folder.dir);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        SetFileAttributesA(folder.iniPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(leftover.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

namespace {

// The stored settings, then comment lines up to `size` bytes.
std::string FileOfSize(std::size_t size) {
    std::string bytes = Stored;
    while (size - bytes.size() > 66)
        bytes += "; " + std::string(62, 'n') + "\r\n";
    return bytes + ";" + std::string(size - bytes.size() - 3, 'n') + "\r\n";
}

std::string WithState(std::string bytes, const char* line) {
    return bytes.replace(bytes.find("state= 0"), 8, line);
}

} // namespace

// A file larger than the writer rewrites is left as it is, with no temporary file,
// and the press says the state was not saved; the reader still reads it, so a hand
// edit still takes. A file of just that size toggles.
TEST(SettingsWriterFaults, FileLargerThanTheWriterRewrites) {
    const struct {
        const char* name;
        std::size_t size;
        bool stored;
    } rows[] = {
        {"as large as it rewrites", MaxSettingsFileSize, true},
        {"one byte larger", MaxSettingsFileSize + 1, false},
        {"a megabyte", 1 << 20, false},
    };
    HotkeyPresses presses;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PluginFolder folder("large");
        const std::string before = FileOfSize(row.size);
        ASSERT_EQ(before.size(), row.size);
        WriteFileBytes(folder.iniPath, before);
        const std::vector<std::string> names = ListFolder(folder.dir);
        if (row.stored) {
            EXPECT_EQ(presses.Press(), InactivatedText);
            EXPECT_TRUE(ReadFileBytes(folder.iniPath) == WithState(before, "state= 1"));
            EXPECT_EQ(ReadState(folder.iniPath), 1);
        } else {
            EXPECT_EQ(presses.Press(), NotSavedText);
            EXPECT_TRUE(ReadFileBytes(folder.iniPath) == before) << "the file changed";
            WriteFileBytes(folder.iniPath, WithState(before, "state= 1"));
            EXPECT_EQ(ReadState(folder.iniPath), 1) << "a hand edit is not read";
        }
        EXPECT_EQ(ListFolder(folder.dir), names) << "the folder changed (a temporary file left?)";
    }
}

// Zarvok.ini.tmp is the writer's own name: a leftover of an earlier write cut short
// (a crash, a power loss) is replaced whatever its marks, and the new file takes its
// attributes from Zarvok.ini, never from the leftover. Before, a read-only leftover
// was overwritten under Wine as root and its mark passed on to Zarvok.ini, after
// which every press said "not saved"; Windows refuses to make a file over it.
TEST(SettingsWriterFaults, LeftoverTemporaryFileIsReplaced) {
    constexpr DWORD Marks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const struct {
        const char* name;
        DWORD leftover;
        DWORD settings; // Zarvok.ini's marks before, and after each press
    } rows[] = {
        {"read-only leftover", FILE_ATTRIBUTE_READONLY, 0},
        {"hidden leftover", FILE_ATTRIBUTE_HIDDEN, 0},
        {"read-only, hidden and system leftover", Marks, 0},
        {"read-only leftover beside a hidden settings file", FILE_ATTRIBUTE_READONLY,
         FILE_ATTRIBUTE_HIDDEN},
    };
    HotkeyPresses presses;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PluginFolder folder("leftover");
        const std::string leftover = folder.iniPath + ".tmp";
        WriteFileBytes(folder.iniPath, Stored);
        WriteFileBytes(leftover, "[main]\r\nstate= 1\r\nkey=6");
        ASSERT_TRUE(SetFileAttributesA(leftover.c_str(), row.leftover));
        if (row.settings != 0) {
            ASSERT_TRUE(SetFileAttributesA(folder.iniPath.c_str(), row.settings));
        }
        for (const int32_t state : {1, 0}) {
            EXPECT_EQ(presses.Press(), MessageFor(state));
            EXPECT_EQ(ReadState(folder.iniPath), state);
            EXPECT_EQ(GetFileAttributesA(folder.iniPath.c_str()) & Marks, row.settings)
                << "Zarvok.ini's marks changed";
            EXPECT_EQ(ListFolder(folder.dir),
                      (std::vector<std::string>{"Zarvok.asi", "Zarvok.ini"}))
                << "a temporary file was left";
        }
        EXPECT_EQ(ReadFileBytes(folder.iniPath), Stored);
        SetFileAttributesA(folder.iniPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// Made unwritable with `chattr +i` by run-locked.sh (root ignores permission bits):
//   dir/        immutable folder holding Zarvok.asi and Zarvok.ini
//   empty-dir/  immutable folder holding only Zarvok.asi
//   file/       writable folder whose Zarvok.ini is immutable
class LockedFolders : public testing::Test {
  protected:
    void SetUp() override {
        const char* root = std::getenv("ZARVOK_LOCKED_ROOT");
        if (root == nullptr)
            GTEST_SKIP() << "not possible here: these cases need run-locked.sh and a file system "
                            "with chattr +i";
        root_ = WinPath(root);
    }
    void TearDown() override {
        if (PluginModule == module_)
            PluginModule = nullptr;
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    std::string Load(const std::string& name) {
        const std::string dir = root_ + "\\" + name;
        module_ = LoadLibraryA((dir + "\\Zarvok.asi").c_str());
        EXPECT_NE(module_, nullptr) << dir;
        PluginModule = module_;
        return dir;
    }

  private:
    std::string root_;
    HMODULE module_ = nullptr;
};

TEST_F(LockedFolders, UnwritablePluginFolder) {
    const std::string dir = Load("dir");
    ExpectRefusedAndUntouched(dir);
    EXPECT_EQ(ReadState(dir + "\\Zarvok.ini"), 0);
}

TEST_F(LockedFolders, UnwritablePluginFolderWithoutFile) {
    const std::string dir = Load("empty-dir");
    ExpectRefusedAndUntouched(dir);
    EXPECT_FALSE(FileExists(dir + "\\Zarvok.ini"));
}

// The temporary file is written, then the replace fails: it must be removed.
TEST_F(LockedFolders, UnwritableFile) {
    const std::string dir = Load("file");
    ExpectRefusedAndUntouched(dir);
    EXPECT_EQ(ReadState(dir + "\\Zarvok.ini"), 0);
}
