// The state writer among links: a link where the writer writes its temporary file,
// and a settings file that is itself a link, as a mod manager may place it. The
// writer changes nothing but the file it made: a link stays a link, what it leads to
// keeps its bytes, marks and time, and a Zarvok.ini that was a link becomes a plain
// file of its own. Symbolic links come from run-linked.sh (a Win32 program cannot make
// one under Wine); hard links the test makes itself.
#include "settings/Settings.h"
#include "tests/settings/HotkeyPress.h"
#include "tests/settings/PreparedFolders.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string Stored = "; mine\r\n[main]\r\nstate= 0\r\nkey=65\r\n";

std::string WithState(std::string bytes, const char* line) {
    return bytes.replace(bytes.find("state= 0"), 8, line);
}

// Whether something holds the name: a file, a folder or a link, a dangling one
// included (which Wine neither lists nor opens). Where nothing does, the probe makes
// a file and removes it.
bool NameIsHeld(const std::string& path) {
    const HANDLE made = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(made);
    DeleteFileA(path.c_str());
    return false;
}

// Made by run-linked.sh under its root:
//   outside/                 read-only.txt and read-only.ini (no write bits, so
//                            read-only to Win32), and linked.ini
//   leftover-to-settings/    Zarvok.ini, and Zarvok.ini.tmp and Zarvok.~00 symbolic
//                            links to it
//   leftover-outside/        the same two links to ../outside/read-only.txt
//   leftover-dangling/       the same two links to a name that nothing holds
//   settings-linked/         Zarvok.ini a symbolic link to ../outside/linked.ini
//   settings-read-only/      ... to ../outside/read-only.ini
//   settings-dangling/       ... to a name that nothing holds
// Each folder also holds Zarvok.asi, and each test uses its folders once.
class LinkedFolders : public PreparedFolders {
  protected:
    LinkedFolders() : PreparedFolders("ZARVOK_LINKED_ROOT", "run-linked.sh") {}
};

} // namespace

// A symbolic link at the writer's first temporary name, or at the older versions'
// Zarvok.ini.tmp, is a name that is taken: the writer leaves it as it is and saves
// under the next name. Before, the press cleared the marks of the file the link led
// to and deleted it, Zarvok.ini itself or a file outside the plugin folder, and a
// dangling link made every press "not saved".
TEST_F(LinkedFolders, LeftoverLinksStayAndThePressIsSaved) {
    enum LeadsTo { Settings, Outside, Nowhere };
    const struct {
        const char* folder;
        LeadsTo leadsTo;
        const char* target; // under the folder, as run-linked.sh made the links
    } rows[] = {
        {"leftover-to-settings", Settings, "Zarvok.ini"},
        {"leftover-outside", Outside, "..\\outside\\read-only.txt"},
        {"leftover-dangling", Nowhere, "missing"},
    };
    HotkeyPresses presses;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        const std::string dir = Load(row.folder);
        const std::string ini = dir + "\\Zarvok.ini";
        const std::string target = dir + "\\" + row.target;
        const std::vector<std::string> links = {dir + "\\" + SettingsFileName + ".tmp",
                                                dir + "\\" + TemporaryFileName(0)};
        // Wine lists no dangling link, and reads through any other.
        auto leads = [&](const std::string& link) {
            return NameIsHeld(link) && FileIdentity(link) == FileIdentity(target);
        };
        for (const std::string& link : links)
            ASSERT_TRUE(leads(link)) << link
                                     << ": run-linked.sh's links are not where the "
                                        "writer writes";
        const std::vector<std::string> names = ListFolder(dir);
        const std::string outsideBefore = Describe(target);

        for (const int32_t state : {1, 0}) {
            SCOPED_TRACE("the press to state " + std::to_string(state));
            EXPECT_EQ(presses.Press(), MessageFor(state));
            EXPECT_EQ(ReadFileBytes(ini), state ? WithState(Stored, "state= 1") : Stored);
            EXPECT_EQ(ListFolder(dir), names) << "a temporary file was left";
            for (const std::string& link : links)
                EXPECT_TRUE(leads(link)) << link << " no longer leads where it led";
            if (row.leadsTo != Settings) {
                EXPECT_EQ(Describe(target), outsideBefore) << "what the links lead to changed";
            }
        }
    }
}

// A Zarvok.ini that is a symbolic link is read through it, and the press replaces
// the link with a plain file of its own: the file it led to stays as it was. The
// marks the writer heeds are those of the file it read, so a link to a read-only
// file is not replaced. A dangling link reads as no file, and under Wine the press
// makes one in the link's place, not where the link led.
TEST_F(LinkedFolders, ASettingsFileThatIsASymbolicLink) {
    const struct {
        const char* folder;
        const char* target; // under the folder, as run-linked.sh made the link
        bool dangling;
        bool saved;
        const char* onWindows;
    } rows[] = {
        {"settings-linked", "..\\outside\\linked.ini", false, true, nullptr},
        {"settings-read-only", "..\\outside\\read-only.ini", false, false, nullptr},
        {"settings-dangling", "missing", true, true,
         "not saved: the link is a name that exists, which MoveFileExW without "
         "MOVEFILE_REPLACE_EXISTING does not replace, and the link stays"},
    };
    HotkeyPresses presses;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        if (row.onWindows != nullptr)
            std::printf("[ WINDOWS  ] %s: passes under Wine; on Windows %s\n", row.folder,
                        row.onWindows);
        const std::string dir = Load(row.folder);
        const std::string ini = dir + "\\Zarvok.ini";
        const std::string target = dir + "\\" + row.target;
        const std::string targetBefore = Describe(target);
        const std::string identityBefore = FileIdentity(ini);
        ASSERT_TRUE(NameIsHeld(ini));
        ASSERT_EQ(identityBefore, FileIdentity(target));
        ASSERT_EQ(identityBefore.empty(), row.dangling);

        const std::string after =
            row.dangling ? "[main]\r\nstate= 1\r\n" : WithState(ReadFileBytes(target), "state= 1");
        EXPECT_EQ(presses.Press(), row.saved ? InactivatedText : NotSavedText);
        EXPECT_EQ(Describe(target), targetBefore) << "what the link leads to changed";
        if (!row.saved) {
            EXPECT_EQ(FileIdentity(ini), identityBefore) << "the link went";
            continue;
        }
        EXPECT_EQ(ReadFileBytes(ini), after);
        const std::string identity = FileIdentity(ini);
        EXPECT_NE(identity, FileIdentity(target)) << "still the link";
        EXPECT_EQ(identity.substr(identity.rfind(", ")), ", 1 name(s)") << "not a plain file";
        EXPECT_EQ(presses.Press(), ActivatedText) << "the press back, on the plain file";
        EXPECT_EQ(Describe(target), targetBefore) << "what the link led to changed";
        EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"Zarvok.asi", "Zarvok.ini"}));
    }
}

// A Zarvok.ini that is a hard link (a mod manager may deploy its files so) is
// replaced by a file of its own: the file's other name keeps the old bytes and
// marks. A hard link shares its marks with every other name of its file, so one to a
// read-only file is read-only too, and the press is not saved.
TEST(SettingsWriterLinks, ASettingsFileThatIsAHardLink) {
    HotkeyPresses presses;
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "to a read-only file" : "to a writable file");
        PluginFolder folder("hardlink");
        const std::string outside = MakeTempDir("staged");
        const std::string staged = outside + "\\Zarvok.ini";
        WriteFileBytes(staged, Stored);
        if (readOnly) {
            ASSERT_TRUE(SetFileAttributesA(staged.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        ASSERT_TRUE(CreateHardLinkA(folder.iniPath.c_str(), staged.c_str(), nullptr));
        const std::string stagedBefore = Describe(staged);
        EXPECT_EQ(presses.Press(), readOnly ? NotSavedText : InactivatedText);
        EXPECT_EQ(ReadFileBytes(folder.iniPath), readOnly ? Stored : WithState(Stored, "state= 1"));
        EXPECT_EQ(Describe(staged), stagedBefore) << "the file's other name changed";
        EXPECT_EQ(FileIdentity(folder.iniPath) == FileIdentity(staged), readOnly)
            << FileIdentity(folder.iniPath);
        SetFileAttributesA(staged.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveTree(outside);
    }
}
