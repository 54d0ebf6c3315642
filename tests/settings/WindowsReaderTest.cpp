// The writer against a reader that disagrees with its rewrite: this program links a
// ReadBackState of its own in place of the plugin's, one that reads as Windows'
// profile reader is known to, where it differs from Wine's: a UTF-8 byte-order mark
// is not skipped (its three bytes belong to the first line, the rest is ANSI text),
// and a UTF-16 big-endian file is not read at all. The writer must then refuse: the
// old file keeps every byte, no temporary file is left, and the player is told.
#include "settings/IniWrite.h"
#include "settings/ReadBack.h"
#include "settings/Settings.h"
#include "tests/settings/HotkeyPress.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/settings/WriterRows.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

int32_t ReadLikeWindows(const std::string& path, int32_t defaultValue) {
    const std::string bytes = ReadFileBytes(path);
    if (bytes.compare(0, 2, "\xFE\xFF") == 0)
        return defaultValue;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0)
        return static_cast<int32_t>(
            GetPrivateProfileIntA(SettingsSection, StateKey, defaultValue, path.c_str()));
    // The whole file as ANSI text, the mark included, handed to Wine's reader as UTF-16.
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0],
                            static_cast<int>(text.size()))));
    std::string utf16 = "\xFF\xFE";
    for (const wchar_t unit : text) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    const std::string copy = MakeTempDir("as-windows") + "\\read.ini";
    WriteFileBytes(copy, utf16);
    const int32_t state = static_cast<int32_t>(
        GetPrivateProfileIntA(SettingsSection, StateKey, defaultValue, copy.c_str()));
    RemoveTree(copy.substr(0, copy.rfind('\\')));
    return state;
}

} // namespace

int32_t ReadBackState(const wchar_t* path) {
    return ReadLikeWindows(NarrowPath(path), StateWhenAbsent);
}

namespace {

// The writer's whole table: rows marked as known to differ on Windows are refused
// and leave the file as it was; every other row gives the same bytes as under Wine.
TEST(WindowsReader, WriterTable) {
    for (const WriterRow& row : WriterRows()) {
        SCOPED_TRACE(row.name + ": " + Shown(row.before));
        PluginFolder folder("as-windows");
        if (row.exists)
            WriteFileBytes(folder.iniPath, row.before);
        const std::vector<std::string> names = ListFolder(folder.dir);
        if (row.onWindows != nullptr) {
            EXPECT_EQ(IniWriteState(row.state), 0) << row.onWindows;
            EXPECT_EQ(Shown(ReadFileBytes(folder.iniPath)), Shown(row.before));
            EXPECT_EQ(ListFolder(folder.dir), names) << "a temporary file was left";
        } else {
            EXPECT_EQ(IniWriteState(row.state), 1);
            EXPECT_EQ(Shown(ReadFileBytes(folder.iniPath)), Shown(row.after));
            EXPECT_EQ(ReadLikeWindows(folder.iniPath, NoState), row.state);
        }
    }
}

// A press on a file whose [main] follows the mark: refused and told, press after
// press; with a comment line first (as the shipped file has), the toggle works.
TEST(WindowsReader, PressesOnAFileWithAMarkBeforeMain) {
    HotkeyPresses presses;
    PluginFolder folder("mark");
    // On, for either reader: the press asks for off, which Windows' would not read.
    const std::string marked = "\xEF\xBB\xBF[main]\r\nstate= 0\r\nkey=121\r\n";
    WriteFileBytes(folder.iniPath, marked);
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        EXPECT_EQ(presses.Press(), NotSavedText);
        EXPECT_EQ(Shown(ReadFileBytes(folder.iniPath)), Shown(marked));
        EXPECT_EQ(ListFolder(folder.dir), (std::vector<std::string>{"Zarvok.asi", "Zarvok.ini"}));
    }

    const std::string commentFirst = "\xEF\xBB\xBF; Zarvok\r\n[main]\r\nstate= 0\r\nkey=121\r\n";
    WriteFileBytes(folder.iniPath, commentFirst);
    EXPECT_EQ(presses.Press(), InactivatedText);
    EXPECT_EQ(ReadLikeWindows(folder.iniPath, NoState), 1);
    EXPECT_EQ(presses.Press(), ActivatedText);
    EXPECT_EQ(Shown(ReadFileBytes(folder.iniPath)), Shown(commentFirst));
}

// The shortcut for a file that already holds the state reports it stored only when
// the reader reads it there.
TEST(WindowsReader, NoChangeIsStoredOnlyWhereTheReaderReadsIt) {
    PluginFolder folder("unchanged");
    const std::string marked = "\xEF\xBB\xBF[main]\r\nstate= 1\r\n";
    WriteFileBytes(folder.iniPath, marked);
    EXPECT_EQ(IniWriteState(1), 0) << "Windows' reader reads no state 1 here";
    // No state read is the loop's 0: that one is what the reader reads.
    const std::string markedOn = "\xEF\xBB\xBF[main]\r\nstate= 0\r\n";
    WriteFileBytes(folder.iniPath, markedOn);
    EXPECT_EQ(IniWriteState(0), 1);
    EXPECT_EQ(ReadFileBytes(folder.iniPath), markedOn);
}

} // namespace
