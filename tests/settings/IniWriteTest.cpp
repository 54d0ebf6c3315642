// The state writer: what it makes of a settings file, byte for byte, as the real
// profile reader then reads it, and that it writes nowhere but beside the plugin.
#include "settings/IniWrite.h"
#include "engine/EngineApi.h"
#include "settings/IniRead.h"
#include "settings/Settings.h"
#include "settings/StateRewrite.h"
#include "tests/settings/GeneratedFiles.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/settings/WriterRows.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// RewriteState into a buffer of the size the writer gives it.
std::string Rewritten(const std::string& before, int32_t state, const LeadByteTable& leadBytes) {
    std::vector<char> out(before.size() + StateRewriteRoom);
    const uint32_t size = RewriteState(before.data(), static_cast<uint32_t>(before.size()), state,
                                       leadBytes, out.data(), static_cast<uint32_t>(out.size()));
    EXPECT_NE(size, 0u) << "the rewrite did not fit its room";
    return std::string(out.data(), size);
}

} // namespace

TEST(SettingsWriter, Table) {
    CurrentDirectoryElsewhere elsewhere;
    LeadByteTable leadBytes;
    GetAnsiLeadBytes(leadBytes);
    for (const WriterRow& row : WriterRows()) {
        SCOPED_TRACE(row.name + ": " + Shown(row.before));
        if (row.onWindows != nullptr)
            std::printf("[ WINDOWS  ] %s: passes under Wine; on Windows %s\n", row.name.c_str(),
                        row.onWindows);
        EXPECT_EQ(Shown(Rewritten(row.before, row.state, leadBytes)), Shown(row.after))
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

// The most that a rewrite adds, to files as large as the writer rewrites: "[main]"
// and the longest state line after a last line without its line end (two of them
// after a lone lead byte), in every encoding; it fits the room the writer gives.
TEST(SettingsWriter, LargestGrowthFitsTheRoom) {
    LeadByteTable leadBytes = {};
    leadBytes[0x81] = 1;
    const std::string added = "\r\n[main]\r\nstate= -2147483648\r\n";
    const std::size_t size = MaxSettingsFileSize;
    const struct {
        const char* name;
        std::string before;
        std::string added;
    } rows[] = {
        {"ANSI, a lead byte last", std::string(size - 1, 'x') + "\x81", "\r\n" + added},
        {"UTF-8", "\xEF\xBB\xBF" + std::string(size - 3, 'x'), added},
        {"UTF-16 little-endian", Utf16(std::string(size / 2 - 1, 'x'), true),
         Utf16(added, true).substr(2)},
        {"UTF-16 big-endian", Utf16(std::string(size / 2 - 1, 'x'), false),
         Utf16(added, false).substr(2)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.before.size(), size);
        EXPECT_TRUE(Rewritten(row.before, INT32_MIN, leadBytes) == row.before + row.added);
    }
}

// RewriteState returns 0 only where its output does not fit: an output that fits its
// buffer to the byte comes whole, one byte less room gives 0, and no byte is written
// past the room either way.
TEST(SettingsWriter, RewriteFitsItsBufferToTheByte) {
    LeadByteTable leadBytes;
    GetAnsiLeadBytes(leadBytes);
    for (const WriterRow& row : WriterRows()) {
        SCOPED_TRACE(row.name);
        const uint32_t size = static_cast<uint32_t>(row.after.size());
        for (const uint32_t room : {size, size - 1}) {
            SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(size) +
                         " bytes");
            std::vector<char> out(room + 1, '\x7F'); // a guard byte after the room
            const uint32_t got =
                RewriteState(row.before.data(), static_cast<uint32_t>(row.before.size()), row.state,
                             leadBytes, out.data(), room);
            if (room == size) {
                EXPECT_EQ(got, size);
                EXPECT_EQ(Shown(std::string(out.data(), room)), Shown(row.after));
            } else {
                EXPECT_EQ(got, 0u);
            }
            EXPECT_EQ(out[room], '\x7F') << "a byte was written past the room";
        }
    }
}

// Only the file's own bytes count: the buffer that holds them may go on with anything,
// as the writer's buffer holds what a longer file left there. Tails that would finish a
// byte-order mark begun by the file's last bytes must not finish it.
TEST(SettingsWriter, BytesPastTheFileDoNotCount) {
    LeadByteTable leadBytes;
    GetAnsiLeadBytes(leadBytes);
    for (const WriterRow& row : WriterRows()) {
        SCOPED_TRACE(row.name);
        for (const std::string tail : {"\xBF", "\xBB\xBF", "\xFE", "\xFF", "\r\n[main]\r\n"}) {
            SCOPED_TRACE("followed by " + Shown(tail));
            const std::string buffer = row.before + tail;
            std::vector<char> out(row.before.size() + StateRewriteRoom);
            const uint32_t got =
                RewriteState(buffer.data(), static_cast<uint32_t>(row.before.size()), row.state,
                             leadBytes, out.data(), static_cast<uint32_t>(out.size()));
            EXPECT_EQ(Shown(std::string(out.data(), got)), Shown(row.after));
        }
    }
}

TEST(SettingsWriter, LeavesTheCurrentDirectoryAlone) {
    CurrentDirectoryElsewhere elsewhere;
    PluginFolder folder("beside");
    ASSERT_EQ(IniWriteState(1), 1);
    EXPECT_EQ(ReadFileBytes(folder.iniPath), "[main]\r\nstate= 1\r\n");
    EXPECT_EQ(IniReadInt("state", 0), 1);
    ASSERT_EQ(IniWriteState(0), 1);
    EXPECT_EQ(IniReadInt("state", 7), 0);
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

namespace {

std::string Content(const std::string& line) {
    return line.substr(0, line.find_first_of("\r\n"));
}
std::string Ending(const std::string& line) {
    return line.substr(Content(line).size());
}

// Whether `after` is `before` with only the state entry set: one line rewritten in
// place as exactly that entry (its line ending kept), one "state= N" line added
// after a header, or "[main]" and that line added at the end. A last line without an
// ending may gain one when lines follow it. Added line ends are the file's: those of
// its first line, or CR LF where it has none.
testing::AssertionResult ChangedOnlyTheState(const std::string& before, const std::string& after,
                                             int32_t state) {
    const std::string entry = "state= " + std::to_string(state);
    // A byte-order mark belongs to no line; it must stay first.
    const std::string mark = before.compare(0, 3, "\xEF\xBB\xBF") == 0 ? "\xEF\xBB\xBF" : "";
    if (after.compare(0, mark.size(), mark) != 0)
        return testing::AssertionFailure() << "the byte-order mark went";
    const std::vector<std::string> was = LinesWithEnds(before.substr(mark.size()));
    const std::vector<std::string> now = LinesWithEnds(after.substr(mark.size()));
    const std::string lineEnd = was.empty() || Ending(was[0]).empty() ? "\r\n" : Ending(was[0]);
    auto same = [&](std::size_t w, std::size_t n) {
        return now[n] == was[w] ||
               (w + 1 == was.size() && Ending(was[w]).empty() && now[n] == was[w] + lineEnd);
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
        if (k == 0 || now[k] != entry + lineEnd ||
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
        if (now[n] != "[main]" + lineEnd || now[n + 1] != entry + lineEnd)
            return testing::AssertionFailure() << "added " << Shown(now[n] + now[n + 1]);
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << was.size() << " lines became " << now.size();
}

} // namespace

// Each generated file toggled off and on again: the real reader sees each state,
// every other key reads as before, and no line but the state entry changed. The 250
// files come in five parts, which ctest runs side by side; every part makes the same
// sequence of files and toggles its own fifty.
constexpr int GeneratedFiles = 250;
constexpr int GeneratedParts = 5;

class GeneratedFilesToggledTwice : public testing::TestWithParam<int> {};

TEST_P(GeneratedFilesToggledTwice, EachStateReadsBackAndNothingElseChanges) {
    const int first = GetParam() * (GeneratedFiles / GeneratedParts);
    const int last = first + GeneratedFiles / GeneratedParts;
    std::mt19937 random(20261222u);
    CurrentDirectoryElsewhere elsewhere;
    PluginFolder folder("generated");
    for (int i = 0; i < last && !HasFailure(); ++i) {
        const std::string original = GenerateSettingsFile(random);
        if (i < first)
            continue;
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

INSTANTIATE_TEST_SUITE_P(SettingsWriter, GeneratedFilesToggledTwice,
                         testing::Range(0, GeneratedParts),
                         [](const testing::TestParamInfo<int>& info) {
                             return "part" + std::to_string(info.param + 1);
                         });
