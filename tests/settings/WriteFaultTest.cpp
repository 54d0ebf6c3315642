// The state writer when the file cannot be replaced: it reports that the state was
// not stored, the old file keeps every byte, and no temporary file stays behind. And
// what stands beside the file where the writer writes (leftovers, folders, hard
// links) stays as it was, whether the press is saved or not.
#include "engine/EngineApi.h"
#include "settings/IniWrite.h"
#include "settings/Settings.h"
#include "tests/settings/HotkeyPress.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string Stored = "; mine\r\n[main]\r\nstate= 0\r\nkey=65\r\n";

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

// A refusal that comes before the write makes no file at all: the folder, its own
// write time included, stays as it was, and so does a leftover Zarvok.ini.tmp of an
// older version beside it. Taking a file it cannot read for a missing one would go
// on, and the replace would then fail too, so the press would still say "not saved":
// only the folder's write time shows that a temporary file came and went.
TEST(SettingsWriterFaults, RefusalsBeforeTheWriteMakeNoFile) {
    enum Refusal { ReadOnly, HeldSharingNothing, FolderInPlace, TooLarge, ResultTooLarge };
    const struct {
        const char* name;
        Refusal refusal;
    } rows[] = {
        {"read-only Zarvok.ini", ReadOnly},
        {"Zarvok.ini held open sharing nothing", HeldSharingNothing},
        {"a folder in place of Zarvok.ini", FolderInPlace},
        {"Zarvok.ini larger than the writer rewrites", TooLarge},
        {"Zarvok.ini whose rewrite would be larger than the writer rewrites", ResultTooLarge},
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
        } else if (row.refusal == TooLarge) {
            WriteFileBytes(folder.iniPath, Stored + std::string(MaxSettingsFileSize, ';'));
        } else if (row.refusal == ResultTooLarge) {
            // "state=0" becomes "state= 1", one byte longer.
            const std::string entry = "[main]\r\nstate=0\r\n;";
            WriteFileBytes(folder.iniPath,
                           entry + std::string(MaxSettingsFileSize - entry.size(), 'n'));
        } else {
            WriteFileBytes(folder.iniPath, Stored);
        }
        if (row.refusal == ReadOnly) {
            ASSERT_TRUE(SetFileAttributesA(folder.iniPath.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        if (row.refusal == HeldSharingNothing) {
            held = CreateFileA(folder.iniPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        const std::string folderBefore = Describe(folder.dir);
        ExpectRefusedAndUntouched(folder.dir);
        EXPECT_EQ(Describe(folder.dir), folderBefore) << "a file was made in the folder";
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

// The limit holds for the file a press would write, so that a press never leaves a
// file that the next one cannot rewrite: a rewrite of exactly MaxSettingsFileSize
// bytes is saved, and the press back is saved too; one byte more is not, and the
// file stays as it was. Before, a 64 KiB file without a state entry grew past the
// limit on the first press, and every press after it said "not saved". A state entry
// rewritten in place grows the file by one character ("state=0" to "state= 1"); one
// added grows it by a line. In UTF-16 an odd last byte, which is no character and
// stays, gives the odd sizes.
TEST(SettingsWriterFaults, TheSizeLimitHoldsForTheFileAPressWrites) {
    enum Encoding { Ansi, Utf8Mark, Utf16Little, Utf16Big };
    const struct {
        const char* name;
        Encoding encoding;
        const char* onWindows;
    } encodings[] = {
        {"ANSI", Ansi, nullptr},
        {"UTF-8 with its byte-order mark", Utf8Mark, nullptr},
        {"UTF-16 little-endian", Utf16Little, nullptr},
        {"UTF-16 big-endian", Utf16Big,
         "not saved at any size: Windows' reader does not read UTF-16 big-endian files"},
    };
    // Each text as the encoding has it: the characters of 8-bit text as they are, of
    // UTF-16 two bytes each after the mark.
    auto encode = [](Encoding encoding, const std::string& text) {
        if (encoding == Ansi)
            return text;
        if (encoding == Utf8Mark)
            return "\xEF\xBB\xBF" + text;
        std::string out = encoding == Utf16Little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char c : text)
            out += encoding == Utf16Little ? std::string{c, '\0'} : std::string{'\0', c};
        return out;
    };
    HotkeyPresses presses;
    for (const auto& encoding : encodings) {
        if (encoding.onWindows != nullptr)
            std::printf("[ WINDOWS  ] size limit, %s: passes under Wine; on Windows %s\n",
                        encoding.name, encoding.onWindows);
        for (const bool withEntry : {true, false}) {
            for (const std::size_t result :
                 {std::size_t{MaxSettingsFileSize} - 1, std::size_t{MaxSettingsFileSize},
                  std::size_t{MaxSettingsFileSize} + 1}) {
                SCOPED_TRACE(std::string(encoding.name) +
                             (withEntry ? ", a state entry" : ", no state entry") + ", " +
                             std::to_string(result) + " bytes after the press");
                const std::string head =
                    withEntry ? "[main]\r\nstate=0\r\nkey=65\r\n;" : "[main]\r\nkey=65\r\n;";
                const std::string added = "[main]\r\nstate= 1\r\nkey=65\r\n;";
                const std::size_t unit = encoding.encoding >= Utf16Little ? 2 : 1;
                const std::size_t fixed = encode(encoding.encoding, added).size();
                const std::size_t odd = (result - fixed) % unit;
                const std::string comment((result - fixed - odd) / unit, 'n');
                const std::string tail = odd ? "A" : "";
                const std::string before = encode(encoding.encoding, head + comment) + tail;
                const std::string after = encode(encoding.encoding, added + comment) + tail;
                ASSERT_EQ(after.size(), result);
                ASSERT_LE(before.size(), MaxSettingsFileSize);

                PluginFolder folder("limit");
                WriteFileBytes(folder.iniPath, before);
                if (result <= MaxSettingsFileSize) {
                    EXPECT_EQ(presses.Press(), InactivatedText);
                    EXPECT_TRUE(ReadFileBytes(folder.iniPath) == after);
                    EXPECT_EQ(presses.Press(), ActivatedText) << "the press back";
                    EXPECT_EQ(ReadState(folder.iniPath), 0);
                } else {
                    const std::vector<std::string> scene = Look(folder.dir);
                    EXPECT_EQ(presses.Press(), NotSavedText);
                    EXPECT_EQ(Look(folder.dir), scene) << "the folder changed";
                }
                EXPECT_EQ(ListFolder(folder.dir),
                          (std::vector<std::string>{"Zarvok.asi", "Zarvok.ini"}));
            }
        }
    }
}

// Nothing beside Zarvok.ini is the writer's to change but the file it made in this
// press: a leftover of an older version's Zarvok.ini.tmp, a file of a crash under
// one of the writer's own names, a folder there, a hard link to Zarvok.ini or to a
// read-only file elsewhere, each keeps its bytes, marks and time, and the press is
// saved under the next free name. Before, a leftover Zarvok.ini.tmp lost its marks
// and was removed, and a hard link shares its marks with every other name of its
// file, so the file elsewhere lost its read-only mark.
TEST(SettingsWriterFaults, LeftoversAreLeftAsTheyWere) {
    constexpr DWORD Marks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    enum Kind { File, Folder, HardLinkToSettings, HardLinkOutside };
    struct Leftover {
        std::string name;
        Kind kind;
        DWORD marks;
    };
    const std::string oldName = std::string(SettingsFileName) + ".tmp";
    const struct {
        const char* name;
        std::vector<Leftover> leftovers;
        DWORD settings; // Zarvok.ini's marks before, and after each press
    } rows[] = {
        {"a read-only Zarvok.ini.tmp", {{oldName, File, FILE_ATTRIBUTE_READONLY}}, 0},
        {"a read-only, hidden and system Zarvok.ini.tmp", {{oldName, File, Marks}}, 0},
        {"a read-only Zarvok.ini.tmp beside a hidden settings file",
         {{oldName, File, FILE_ATTRIBUTE_READONLY}},
         FILE_ATTRIBUTE_HIDDEN},
        {"a read-only file under the first name",
         {{TemporaryFileName(0), File, FILE_ATTRIBUTE_READONLY}},
         0},
        {"a folder under the first name", {{TemporaryFileName(0), Folder, 0}}, 0},
        {"the first name a hard link to Zarvok.ini",
         {{TemporaryFileName(0), HardLinkToSettings, 0}},
         0},
        {"Zarvok.ini.tmp and the first name hard links to a read-only file elsewhere",
         {{oldName, HardLinkOutside, 0}, {TemporaryFileName(0), HardLinkOutside, 0}},
         0},
        {"every name but the last taken", {}, 0},
    };
    HotkeyPresses presses;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PluginFolder folder("leftover");
        const std::string outside = MakeTempDir("outside");
        const std::string elsewhere = outside + "\\notes.txt";
        WriteFileBytes(elsewhere, "a file of the player's\r\n");
        ASSERT_TRUE(SetFileAttributesA(elsewhere.c_str(), FILE_ATTRIBUTE_READONLY));
        WriteFileBytes(folder.iniPath, Stored);
        std::vector<Leftover> leftovers = row.leftovers;
        if (leftovers.empty())
            for (uint32_t i = 0; i + 1 < TemporaryFileNames; ++i)
                leftovers.push_back(
                    {TemporaryFileName(i), File, i % 2 ? DWORD{FILE_ATTRIBUTE_READONLY} : 0});
        for (const Leftover& leftover : leftovers) {
            const std::string path = folder.dir + "\\" + leftover.name;
            if (leftover.kind == File) {
                WriteFileBytes(path, "[main]\r\nstate= 1\r\nkey=6");
                ASSERT_TRUE(SetFileAttributesA(path.c_str(), leftover.marks));
            } else if (leftover.kind == Folder) {
                ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
                WriteFileBytes(path + "\\inside.txt", "kept");
            } else {
                const std::string& target =
                    leftover.kind == HardLinkToSettings ? folder.iniPath : elsewhere;
                ASSERT_TRUE(CreateHardLinkA(path.c_str(), target.c_str(), nullptr));
            }
        }
        if (row.settings != 0) {
            ASSERT_TRUE(SetFileAttributesA(folder.iniPath.c_str(), row.settings));
        }
        // Zarvok.ini itself is rewritten; everything else must stay.
        auto others = [&] {
            std::vector<std::string> scene = Look(folder.dir);
            scene.erase(std::remove_if(scene.begin(), scene.end(),
                                       [](const std::string& entry) {
                                           return entry.rfind("Zarvok.ini:", 0) == 0;
                                       }),
                        scene.end());
            return scene;
        };
        const std::vector<std::string> before = others();
        const std::string elsewhereBefore = Describe(elsewhere);
        for (const int32_t state : {1, 0}) {
            EXPECT_EQ(presses.Press(), MessageFor(state));
            EXPECT_EQ(ReadState(folder.iniPath), state);
            EXPECT_EQ(GetFileAttributesA(folder.iniPath.c_str()) & Marks, row.settings)
                << "Zarvok.ini's marks changed";
            EXPECT_EQ(others(), before) << "a leftover changed, or a temporary file was left";
            EXPECT_EQ(Describe(elsewhere), elsewhereBefore) << "the file elsewhere changed";
        }
        EXPECT_EQ(ReadFileBytes(folder.iniPath), Stored);
        SetFileAttributesA(folder.iniPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        for (const std::string& name : ListFolder(folder.dir))
            SetFileAttributesA((folder.dir + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(elsewhere.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveTree(outside);
    }
}

// The writer tries a bounded number of names: where every one is taken, the press
// says "not saved" and changes nothing.
TEST(SettingsWriterFaults, EveryTemporaryNameTaken) {
    PluginFolder folder("taken");
    WriteFileBytes(folder.iniPath, Stored);
    for (uint32_t i = 0; i < TemporaryFileNames; ++i)
        WriteFileBytes(folder.dir + "\\" + TemporaryFileName(i), "a crash's");
    const std::string folderBefore = Describe(folder.dir);
    ExpectRefusedAndUntouched(folder.dir);
    EXPECT_EQ(Describe(folder.dir), folderBefore) << "a file was made in the folder";
    DeleteFileA((folder.dir + "\\" + TemporaryFileName(0)).c_str());
    HotkeyPresses presses;
    EXPECT_EQ(presses.Press(), InactivatedText) << "with one name free again";
}
