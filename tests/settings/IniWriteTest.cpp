// The state writer: what it makes of a settings file, byte for byte, as the real
// profile reader then reads it, and that it writes nowhere but beside the plugin.
#include "engine/EngineApi.h"
#include "settings/Settings.h"
#include "settings/StateRewrite.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct WriterRow {
    std::string name;
    bool exists; // false: no file before the write
    std::string before;
    int32_t state;
    std::string after;
};

std::string Utf16(const std::string& ascii, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : ascii)
        out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

std::vector<WriterRow> WriterRows() {
    const std::string longText(298, 'x');
    std::string longFileBefore = "[main]\r\n";
    for (int i = 1; i < 250; ++i)
        longFileBefore +=
            i == 230 ? "state=0\r\n" : "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    std::string paddedLines;
    for (int i = 0; i < 196; ++i)
        paddedLines += "\r\n";
    std::string longFileAfter = longFileBefore;
    longFileAfter.replace(longFileAfter.find("state=0"), 7, "state= 1");

    return {
        {"stored layout", true, "[main]\r\nstate= 0\r\nkey=65\r\n", 1,
         "[main]\r\nstate= 1\r\nkey=65\r\n"},
        {"stored layout, back on", true, "[main]\r\nstate= 1\r\nkey=65\r\n", 0,
         "[main]\r\nstate= 0\r\nkey=65\r\n"},
        {"199 lines, as stored files were padded", true,
         "[main]\r\nstate= 1\r\nkey=65\r\n" + paddedLines, 0,
         "[main]\r\nstate= 0\r\nkey=65\r\n" + paddedLines},
        {"the state it already holds", true, "[main]\r\nstate= 1\r\nkey=65\r\n", 1,
         "[main]\r\nstate= 1\r\nkey=65\r\n"},
        {"comments and blank lines", true,
         "; Zarvok\r\n\r\n[main]\r\n; 0 runs, 1 stops\r\nstate=0\r\n\r\n# hotkey\r\nkey=65\r\n\r\n",
         1,
         "; Zarvok\r\n\r\n[main]\r\n; 0 runs, 1 stops\r\nstate= 1\r\n\r\n# "
         "hotkey\r\nkey=65\r\n\r\n"},
        {"LF file", true, "[main]\nstate=0\nkey=65\n", 1, "[main]\nstate= 1\nkey=65\n"},
        {"CR file", true, "[main]\rstate=0\rkey=65\r", 1, "[main]\rstate= 1\rkey=65\r"},
        {"last line without a line end", true, "[main]\r\nkey=65\r\nstate=0", 1,
         "[main]\r\nkey=65\r\nstate= 1"},
        {"key line before the state line", true, "[main]\r\nkey=65\r\nstate=0\r\n", 1,
         "[main]\r\nkey=65\r\nstate= 1\r\n"},
        {"300-character lines", true,
         "[main]\r\n; " + longText + "\r\nstate=0\r\nnote=" + longText + "x\r\n", 1,
         "[main]\r\n; " + longText + "\r\nstate= 1\r\nnote=" + longText + "x\r\n"},
        {"250-line file, state on line 230", true, longFileBefore, 1, longFileAfter},
        {"no state entry", true, "[main]\r\nkey=65\r\n", 1, "[main]\r\nstate= 1\r\nkey=65\r\n"},
        {"no state entry, LF", true, "[main]\nkey=65\n", 1, "[main]\nstate= 1\nkey=65\n"},
        {"no state entry, the header last and without a line end", true, "[main]", 1,
         "[main]\r\nstate= 1\r\n"},
        {"no state entry before the next section", true,
         "[main]\r\nkey=65\r\n[other]\r\nstate=0\r\n", 1,
         "[main]\r\nstate= 1\r\nkey=65\r\n[other]\r\nstate=0\r\n"},
        {"no main section", true, "[other]\r\nstate=0\r\n", 1,
         "[other]\r\nstate=0\r\n[main]\r\nstate= 1\r\n"},
        {"no main section, LF, no last line end", true, "[other]\nx=1", 1,
         "[other]\nx=1\n[main]\nstate= 1\n"},
        {"keys before any header", true, "state=0\r\nkey=65\r\n", 1,
         "state=0\r\nkey=65\r\n[main]\r\nstate= 1\r\n"},
        {"missing file", false, "", 1, "[main]\r\nstate= 1\r\n"},
        {"empty file", true, "", 1, "[main]\r\nstate= 1\r\n"},
        {"[MAIN] and State", true, "[MAIN]\r\nState=0\r\nkey=65\r\n", 1,
         "[MAIN]\r\nstate= 1\r\nkey=65\r\n"},
        {"blanks in the header", true, "[ Main ]\r\nstate=0\r\n", 1, "[ Main ]\r\nstate= 1\r\n"},
        {"header with a comment", true, "[main] ; Zarvok\r\nkey=65\r\n", 1,
         "[main] ; Zarvok\r\nstate= 1\r\nkey=65\r\n"},
        {"blanks around the key and the value", true, "[main]\r\n  state  =  0  \r\n", 1,
         "[main]\r\nstate= 1\r\n"},
        {"tab and Ctrl-Z count as blanks", true, "[main]\r\n\tstate\x1a=0\r\n", 1,
         "[main]\r\nstate= 1\r\n"},
        {"comment after the value", true, "[main]\r\nstate=0 ; 0 runs, 1 stops\r\n", 1,
         "[main]\r\nstate= 1\r\n"},
        {"comment glued to the value", true, "[main]\r\nstate=0;off\r\n", 1,
         "[main]\r\nstate= 1\r\n"},
        {"hexadecimal value with a comment", true, "[main]\r\nstate=0x0 # on\r\n", 1,
         "[main]\r\nstate= 1\r\n"},
        {"quoted value", true, "[main]\r\nstate=\"0\"\r\n", 1, "[main]\r\nstate= 1\r\n"},
        {"text glued to the value", true, "[main]\r\nstate=0,off\r\n", 1, "[main]\r\nstate= 1\r\n"},
        {"empty value", true, "[main]\r\nstate=\r\nstate=0\r\n", 1,
         "[main]\r\nstate= 1\r\nstate=0\r\n"},
        {"state line without an equals sign", true, "[main]\r\nstate\r\nstate=0\r\n", 1,
         "[main]\r\nstate= 1\r\nstate=0\r\n"},
        {"UTF-8 byte-order mark", true, "\xEF\xBB\xBF[main]\r\nstate=0\r\n", 1,
         "\xEF\xBB\xBF[main]\r\nstate= 1\r\n"},
        {"UTF-8 byte-order mark, no main section", true, "\xEF\xBB\xBF; r\xC3\xA9glages\r\n", 1,
         "\xEF\xBB\xBF; r\xC3\xA9glages\r\n[main]\r\nstate= 1\r\n"},
        {"UTF-16 little-endian", true, Utf16("[main]\r\nstate=0\r\nkey=65\r\n", true), 1,
         Utf16("[main]\r\nstate= 1\r\nkey=65\r\n", true)},
        {"UTF-16 big-endian, no state entry", true, Utf16("[main]\r\nkey=65\r\n", false), 1,
         Utf16("[main]\r\nstate= 1\r\nkey=65\r\n", false)},
        {"state under another section first", true, "[other]\r\nstate=0\r\n[main]\r\nkey=65\r\n", 1,
         "[other]\r\nstate=0\r\n[main]\r\nstate= 1\r\nkey=65\r\n"},
        {"a section named state", true, "[state]\r\nstate=0\r\n[main]\r\nstate=0\r\n", 1,
         "[state]\r\nstate=0\r\n[main]\r\nstate= 1\r\n"},
        {"second main section", true, "[main]\r\nkey=65\r\n[Main]\r\nstate=0\r\n", 1,
         "[main]\r\nstate= 1\r\nkey=65\r\n[Main]\r\nstate=0\r\n"},
        {"keys that only look like state", true,
         "[main]\r\nstates=0\r\nstate2=0\r\n;state=0\r\n#state=0\r\nmy state=0\r\n", 1,
         "[main]\r\nstate= 1\r\nstates=0\r\nstate2=0\r\n;state=0\r\n#state=0\r\nmy state=0\r\n"},
        {"no closing bracket: not a header", true, "[main\r\nstate=0\r\n", 1,
         "[main\r\nstate=0\r\n[main]\r\nstate= 1\r\n"},
        {"a NUL ends a name, as for the reader", true,
         std::string("[main\0x]\r\nstate\0y=0\r\n", 21), 1,
         std::string("[main\0x]\r\nstate= 1\r\n", 20)},
        {"mixed line ends: added lines end as the first", true, "[other]\nx=1\r\n", 1,
         "[other]\nx=1\r\n[main]\nstate= 1\n"},
        {"negative state", true, "[main]\r\nstate=0\r\n", -7, "[main]\r\nstate= -7\r\n"},
    };
}

} // namespace

TEST(SettingsWriter, Table) {
    CurrentDirectoryElsewhere elsewhere;
    for (const WriterRow& row : WriterRows()) {
        SCOPED_TRACE(row.name + ": " + Shown(row.before));
        EXPECT_EQ(Shown(RewriteState(row.before, row.state)), Shown(row.after))
            << "rewrite of the bytes";

        PluginFolder folder("write");
        if (row.exists)
            WriteFileBytes(folder.iniPath, row.before);
        const auto otherKeys = OtherKeys(folder.iniPath);

        EXPECT_EQ(IniWriteState(row.state), 1);
        EXPECT_EQ(Shown(ReadFileBytes(folder.iniPath)), Shown(row.after)) << "file on disk";
        EXPECT_EQ(ReadState(folder.iniPath), row.state);
        EXPECT_EQ(OtherKeys(folder.iniPath), otherKeys);
        EXPECT_EQ(ListFolder(folder.dir), (std::vector<std::string>{"Zarvok.asi", "Zarvok.ini"}));
    }
}

TEST(SettingsWriter, LeavesTheCurrentDirectoryAlone) {
    CurrentDirectoryElsewhere elsewhere;
    PluginFolder folder("beside");
    ASSERT_EQ(IniWriteState(1), 1);
    EXPECT_EQ(ReadFileBytes(folder.iniPath), "[main]\r\nstate= 1\r\n");
    EXPECT_EQ(IniReadInt("Zarvok.ini", "main", "state", 0), 1);
    ASSERT_EQ(IniWriteState(0), 1);
    EXPECT_EQ(IniReadInt("Zarvok.ini", "main", "state", 7), 0);
}

TEST(SettingsWriter, LeavesAFileInTheCurrentDirectoryAsItWas) {
    PluginFolder folder("beside");
    WriteFileBytes(folder.iniPath, "[main]\r\nstate= 0\r\nkey=65\r\n");
    CurrentDirectoryElsewhere elsewhere;
    const std::string stray = elsewhere.dir + "\\Zarvok.ini";
    const std::string strayBytes = "[main]\r\nstate= 0\r\nkey=66\r\n";
    WriteFileBytes(stray, strayBytes);

    ASSERT_EQ(IniWriteState(1), 1);
    EXPECT_EQ(ReadFileBytes(folder.iniPath), "[main]\r\nstate= 1\r\nkey=65\r\n");
    EXPECT_EQ(ReadFileBytes(stray), strayBytes);
    DeleteFileA(stray.c_str());
}

TEST(SettingsWriter, NoModuleWritesNothing) {
    CurrentDirectoryElsewhere elsewhere;
    PluginModule = nullptr;
    EXPECT_EQ(IniWriteState(1), 0);
}

TEST(SettingsWriter, KeepsAHiddenFileHidden) {
    PluginFolder folder("hidden");
    WriteFileBytes(folder.iniPath, "[main]\r\nstate= 0\r\n");
    ASSERT_TRUE(SetFileAttributesA(folder.iniPath.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_EQ(IniWriteState(1), 1);
    EXPECT_EQ(ReadFileBytes(folder.iniPath), "[main]\r\nstate= 1\r\n");
    EXPECT_TRUE(GetFileAttributesA(folder.iniPath.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

namespace {

std::string Content(const std::string& line) {
    return line.substr(0, line.find_first_of("\r\n"));
}
std::string Ending(const std::string& line) {
    return line.substr(Content(line).size());
}

// Whether `after` is `before` with only the state entry set: one line rewritten in
// place as exactly that entry (its line ending kept),
// one "state= N" line added after a header, or "[main]" and that line added at
// the end. A last line without an ending may gain one when lines follow it.
testing::AssertionResult ChangedOnlyTheState(const std::string& before, const std::string& after,
                                             int32_t state) {
    const std::string entry = "state= " + std::to_string(state);
    // A byte-order mark belongs to no line; it must stay first.
    const std::string mark = before.compare(0, 3, "\xEF\xBB\xBF") == 0 ? "\xEF\xBB\xBF" : "";
    if (after.compare(0, mark.size(), mark) != 0)
        return testing::AssertionFailure() << "the byte-order mark went";
    const std::vector<std::string> was = LinesWithEnds(before.substr(mark.size()));
    const std::vector<std::string> now = LinesWithEnds(after.substr(mark.size()));
    auto same = [&](std::size_t w, std::size_t n) {
        return now[n] == was[w] || (w + 1 == was.size() && Ending(was[w]).empty() &&
                                    Content(now[n]) == was[w] && !Ending(now[n]).empty());
    };
    if (now.size() == was.size()) {
        int changed = 0;
        for (std::size_t i = 0; i < was.size(); ++i) {
            if (now[i] == was[i])
                continue;
            if (++changed > 1 || Ending(now[i]) != Ending(was[i]) || Content(now[i]) != entry)
                return testing::AssertionFailure()
                       << "line " << i << " became " << Shown(now[i]) << " from " << Shown(was[i]);
        }
        return testing::AssertionSuccess();
    }
    if (now.size() == was.size() + 1) {
        std::size_t k = 0;
        while (k < was.size() && same(k, k))
            ++k;
        const std::string header = k == 0 ? "" : Content(now[k - 1]);
        if (k == 0 || Content(now[k]) != entry || Ending(now[k]).empty() ||
            header.find_first_not_of(" \t\v\f\x1a") == std::string::npos ||
            header[header.find_first_not_of(" \t\v\f\x1a")] != '[')
            return testing::AssertionFailure() << "line " << k << " was added: " << Shown(now[k]);
        for (std::size_t i = k; i < was.size(); ++i)
            if (!same(i, i + 1))
                return testing::AssertionFailure()
                       << "line " << i << " changed: " << Shown(now[i + 1]);
        return testing::AssertionSuccess();
    }
    if (now.size() == was.size() + 2) {
        for (std::size_t i = 0; i < was.size(); ++i)
            if (!same(i, i))
                return testing::AssertionFailure() << "line " << i << " changed: " << Shown(now[i]);
        const std::size_t n = was.size();
        if (Content(now[n]) != "[main]" || Content(now[n + 1]) != entry || Ending(now[n]).empty() ||
            Ending(now[n + 1]).empty())
            return testing::AssertionFailure() << "added " << Shown(now[n] + now[n + 1]);
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << was.size() << " lines became " << now.size();
}

// A settings file as players might write one, with the traps of the format: the
// same names in other cases and sections, keys that only look like "state",
// comments holding "state=1", broken headers, odd blanks, long lines and files.
std::string GenerateSettingsFile(std::mt19937& random) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto blanks = [&]() -> std::string {
        const char* options[] = {"", "", "", "", " ", "  ", "\t", " \t ", "\x1a"};
        return options[pick(9)];
    };
    auto words = [&](int length) {
        const std::string chars = "abcXYZ019 =[];#\"'.,-_state\xE9";
        std::string out;
        for (int i = 0; i < length; ++i)
            out += chars[static_cast<std::size_t>(pick(static_cast<int>(chars.size())))];
        return out;
    };
    const char* sections[] = {"main",  "MAIN",  "Main",  "mAiN", "other", "state",
                              "mainx", "xmain", "ma in", "",     "main2", "Settings"};
    const char* keys[] = {"key",    "state",  "State",  "STATE",  "states",
                          "xstate", "state2", "sta te", "stat",   "mode",
                          "volume", ";state", "#state", "[state", "main"};
    auto value = [&]() -> std::string {
        switch (pick(8)) {
        case 0:
            return "";
        case 1:
            return "0x1F";
        case 2:
            return "\"1\"";
        case 3:
            return "12abc";
        case 4:
            return words(1 + pick(10));
        default:
            return std::to_string(pick(400) - 5);
        }
    };
    auto line = [&]() -> std::string {
        switch (pick(14)) {
        case 0:
            return blanks();
        case 1:
            return blanks() + (pick(2) ? ";" : "#") + words(pick(30));
        case 2:
        case 3:
            return blanks() + "[" + blanks() + sections[pick(12)] + blanks() + "]" +
                   (pick(4) == 0 ? " ; " + words(pick(10)) : "");
        case 4:
            return "[" + std::string(sections[pick(12)]);
        case 5:
            return ";" + words(200 + pick(200));
        case 6:
            return "note=" + words(200 + pick(200));
        default: {
            std::string out = blanks() + keys[pick(15)] + blanks();
            if (pick(8) != 0) {
                out += "=" + blanks() + value();
                if (pick(4) == 0)
                    out += (pick(2) ? " ; " : "\t# ") + words(pick(20));
            }
            return out;
        }
        }
    };
    const char* ends[] = {"\r\n", "\n", "\r"};
    const int style = pick(4); // 3: a different end on every line
    std::string text = pick(6) == 0 ? "\xEF\xBB\xBF" : "";
    const int lines = pick(8) == 0 ? 150 + pick(150) : pick(25);
    for (int i = 0; i < lines; ++i) {
        text += line();
        if (i + 1 < lines || pick(5) != 0)
            text += ends[style == 3 ? pick(3) : style];
    }
    return text;
}

} // namespace

// Each generated file toggled off and on again: the real reader sees each state,
// every other key reads as before, and no line but the state entry changed.
TEST(SettingsWriter, GeneratedFilesToggledTwice) {
    std::mt19937 random(20261222u);
    CurrentDirectoryElsewhere elsewhere;
    PluginFolder folder("generated");
    for (int i = 0; i < 250 && !HasFailure(); ++i) {
        const std::string original = GenerateSettingsFile(random);
        SCOPED_TRACE("generated file " + std::to_string(i) + ": " + Shown(original));
        WriteFileBytes(folder.iniPath, original);
        const auto otherKeys = OtherKeys(folder.iniPath);
        std::string before = original;
        for (const int32_t state : {1, 0}) {
            SCOPED_TRACE("state " + std::to_string(state));
            ASSERT_EQ(IniWriteState(state), 1);
            const std::string after = ReadFileBytes(folder.iniPath);
            EXPECT_EQ(ReadState(folder.iniPath), state);
            EXPECT_EQ(OtherKeys(folder.iniPath), otherKeys);
            EXPECT_TRUE(ChangedOnlyTheState(before, after, state));
            if (state == 0) {
                EXPECT_EQ(LinesWithEnds(after).size(), LinesWithEnds(before).size())
                    << "the second toggle must rewrite the entry in place";
            }
            EXPECT_EQ(ListFolder(folder.dir),
                      (std::vector<std::string>{"Zarvok.asi", "Zarvok.ini"}));
            before = after;
        }
    }
}
