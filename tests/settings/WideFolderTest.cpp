// The settings beside the plugin in folders named with letters that the process's
// ANSI code page cannot write (a Japanese folder on a Western system, an emoji, a
// Chinese user name): the hotkey is read and two presses are stored there. A narrow
// path turns each such letter into '?', which names no folder. ctest runs this
// program once per code page, each time with a UTF-8 Unix locale, so that Wine names
// the folders on the disk as they are written here.
#include "behaviour/CarriedState.h"
#include "behaviour/ControlLoop.h"
#include "tests/behaviour/BehaviourTestSupport.h"
#include "tests/settings/HotkeyPress.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct FolderRow {
    const char* name;
    const wchar_t* subfolders;          // the plugin's folder inside a temporary one
    std::vector<uint32_t> unwritableIn; // code pages whose ANSI text lacks a letter of it
};

const FolderRow FolderRows[] = {
    {"Japanese folder", L"\u30b2\u30fc\u30e0\u8a2d\u5b9a\\plugins", {1252}}, // ゲーム設定
    {"emoji in the folder's name", L"mods \U0001F3AE", {1252, 932}},
    {"Chinese user name", L"Users\\\u5f20\u4f1f\\Games\\plugins", {1252, 932}}, // 张伟
};

uint32_t ExpectedCodePage() {
    const char* expected = std::getenv("ZARVOK_CODE_PAGE");
    return expected == nullptr ? 0 : static_cast<uint32_t>(std::strtoul(expected, nullptr, 10));
}

// Whether the ANSI code page writes every letter of the text, with no best fit.
bool AnsiWrites(const std::wstring& text) {
    BOOL usedDefault = FALSE;
    std::string narrow(text.size() * 4, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                        &narrow[0], static_cast<int>(narrow.size()), nullptr, &usedDefault);
    return !usedDefault;
}

} // namespace

// A run proves something only where the code page cannot write the folder's name.
TEST(WideFolders, TheCodePageCannotWriteTheNames) {
    const uint32_t codePage = GetACP();
    ASSERT_NE(ExpectedCodePage(), 0u) << "ZARVOK_CODE_PAGE is not set";
    ASSERT_EQ(codePage, ExpectedCodePage());
    for (const FolderRow& row : FolderRows) {
        const std::vector<uint32_t>& cannot = row.unwritableIn;
        EXPECT_EQ(AnsiWrites(row.subfolders),
                  std::find(cannot.begin(), cannot.end(), codePage) == cannot.end())
            << row.name << " in code page " << codePage;
    }
}

TEST(WideFolders, HotkeyReadAndTwoPressesStored) {
    ASSERT_EQ(GetACP(), ExpectedCodePage());
    const std::string stored = "; Zarvok\r\n[main]\r\nstate= 0\r\nkey=75\r\n";
    CurrentDirectoryElsewhere elsewhere;
    HotkeyPresses presses;
    for (const FolderRow& row : FolderRows) {
        SCOPED_TRACE(std::string(row.name) + " in code page " + std::to_string(GetACP()));
        PluginFolder folder("wide", row.subfolders);
        WriteFileBytes(folder.wideIniPath, stored);
        ResetBehaviourState();
        ReadHotkey();
        EXPECT_EQ(HotkeyCode, 75) << "the hotkey was not read";
        for (const int32_t state : {1, 0}) {
            EXPECT_EQ(presses.Press(), MessageFor(state));
            std::string after = stored;
            after.replace(after.find("state= 0"), 8, "state= " + std::to_string(state));
            EXPECT_EQ(Shown(ReadFileBytes(folder.wideIniPath)), Shown(after));
            EXPECT_EQ(ReadState(folder.wideIniPath), state);
            EXPECT_EQ(ListFolder(folder.wideDir),
                      (std::vector<std::wstring>{L"Zarvok.asi", L"Zarvok.ini"}))
                << "a temporary file was left";
        }
    }
}
