// The Zarvok.ini of the players' package, as unpacked from the zip, read and toggled
// by the plugin's own settings code in a plugin folder of its own.
#include "settings/IniRead.h"
#include "settings/IniWrite.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// F10: the default hotkey that README.txt documents.
constexpr int32_t DocumentedHotkey = 121;

std::string ShippedIni() {
    return ReadFileBytes(WinPath(ZARVOK_UNPACKED_DIR "/Zarvok.ini"));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

int32_t Read(const char* key, int32_t defaultValue = 0) {
    return IniReadInt(key, defaultValue);
}

} // namespace

// The file begins with a comment line: an editor that saves it with a byte-order
// mark puts the mark before that line, where Windows' reader, which does not skip
// the mark, loses only the comment and still finds [main] on the next line.
TEST(ShippedSettings, BeginsWithACommentLineThenMainWithStateOn) {
    const std::string ini = ShippedIni();
    ASSERT_FALSE(ini.empty()) << "no Zarvok.ini unpacked in " ZARVOK_UNPACKED_DIR;
    const std::string::size_type firstLineEnd = ini.find("\r\n");
    ASSERT_NE(firstLineEnd, std::string::npos) << ini;
    EXPECT_EQ(ini[0], ';') << ini;
    EXPECT_EQ(ini.find("[main]\r\nstate= 0\r\n"), firstLineEnd + 2) << ini;
    EXPECT_NE(ini.find("\r\nkey= " + std::to_string(DocumentedHotkey) + "\r\n"), std::string::npos)
        << ini;
}

TEST(ShippedSettings, ReadsBackTheDocumentedHotkeyAndStateOn) {
    PluginFolder folder("release-ini");
    WriteFileBytes(folder.iniPath, ShippedIni());

    EXPECT_EQ(Read("key"), DocumentedHotkey);
    EXPECT_EQ(Read("key") & 0xFF, DocumentedHotkey);
    EXPECT_EQ(Read("state", 7), 0);
    EXPECT_EQ(Read("no-such-key", 7), 7);
}

TEST(ShippedSettings, SurvivesAToggleOffAndOnThroughThePluginsWriter) {
    PluginFolder folder("release-toggle");
    const std::string shipped = ShippedIni();
    ASSERT_NE(shipped.find("state= 0\r\n"), std::string::npos);
    WriteFileBytes(folder.iniPath, shipped);

    ASSERT_EQ(IniWriteState(1), 1);
    EXPECT_EQ(Read("state"), 1);
    EXPECT_EQ(Read("key"), DocumentedHotkey);
    EXPECT_EQ(ReadFileBytes(folder.iniPath), Replaced(shipped, "state= 0\r\n", "state= 1\r\n"));

    ASSERT_EQ(IniWriteState(0), 1);
    EXPECT_EQ(Read("state", 7), 0);
    EXPECT_EQ(Read("key"), DocumentedHotkey);
    EXPECT_EQ(ReadFileBytes(folder.iniPath), shipped);
}
