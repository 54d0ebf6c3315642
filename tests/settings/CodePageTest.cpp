// The hotkey on settings files with notes in Japanese and Chinese, in a process whose
// ANSI code page is double-byte (932, 936) and in 1252 as the control. ctest runs this
// program once per code page, the Wine process started in a matching locale; the
// code page expected comes in ZARVOK_CODE_PAGE and is checked against GetACP().
#include "behaviour/ControlLoop.h"
#include "settings/IniWrite.h"
#include "tests/settings/GeneratedFiles.h"
#include "tests/settings/HotkeyPress.h"
#include "tests/settings/PlayerFiles.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Notes as editors save them. In UTF-8, the last byte of 状態 and of 設定 is a lead
// byte in code page 932, that of 状态 one in 932 and 936: the reader then takes the
// line end after the note as the second byte of a character.
const std::string JaState = "\xE7\x8A\xB6\xE6\x85\x8B";    // 状態, UTF-8
const std::string JaSettings = "\xE8\xA8\xAD\xE5\xAE\x9A"; // 設定, UTF-8
const std::string ZhState = "\xE7\x8A\xB6\xE6\x80\x81";    // 状态, UTF-8
// In Shift-JIS, a second byte may be ']' (従 8F 5D) or '[' (ー 81 5B).
const std::string SjisFormerSettings = "\x8F\x5D\x97\x88\x82\xCC\x90\xDD\x92\xE8"; // 従来の設定
const std::string SjisHotkey = "\x83\x7A\x83\x62\x83\x67\x83\x4C\x81\x5B"; // ホットキー
// In code page 1252, é; in 932 and 936 a lead byte that takes the '=' after it.
const std::string Latin1EAcute = "\xE9";

// What the reader reads before the first press, and the bytes after each of two.
struct Outcome {
    uint32_t codePage;
    int32_t readBefore; // NoState: the reader finds no state
    std::string afterFirst;
    std::string afterSecond;
};

struct CodePageRow {
    std::string name;
    std::string before;
    std::vector<Outcome> outcomes; // one for each code page the test runs in
};

std::string ReplacedOnce(std::string text, const std::string& from, const std::string& to) {
    const std::string::size_type at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Where the reader reads "state=1" at `line`: the presses rewrite that line, as
// far as an editor shows it, into "state= 0" and then "state= 1".
std::vector<Outcome> Rewritten(const std::vector<uint32_t>& codePages, const std::string& before,
                               const std::string& line) {
    std::vector<Outcome> outcomes;
    for (const uint32_t codePage : codePages)
        outcomes.push_back({codePage, 1, ReplacedOnce(before, line, "state= 0"),
                            ReplacedOnce(before, line, "state= 1")});
    return outcomes;
}

// Where the reader reads no state: the first press adds "state= 1" (giving
// `added`), the second rewrites it.
std::vector<Outcome> Added(const std::vector<uint32_t>& codePages, const std::string& added) {
    std::vector<Outcome> outcomes;
    for (const uint32_t codePage : codePages)
        outcomes.push_back({codePage, NoState, added, ReplacedOnce(added, "state= 1", "state= 0")});
    return outcomes;
}

std::vector<Outcome> Join(std::vector<Outcome> first, const std::vector<Outcome>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const std::vector<uint32_t> AllCodePages = {1252, 932, 936};

std::vector<CodePageRow> CodePageRows() {
    const std::string ja = JaState;
    const std::string jaAbove = "[main]\n; " + ja + "\nstate=1\nkey=75\n";
    const std::string zhAbove = "[main]\n; " + ZhState + "\nstate=1\nkey=75\n";
    const std::string jaHeader = "[main] ; " + JaSettings + "\nstate=1\nkey=75\n";
    const std::string sjisHeader = "[main] ; " + SjisFormerSettings + "\r\nstate=1\r\nkey=75\r\n";
    const std::string sjisOpen = "[main]\r\nkey=75\r\n[" + SjisFormerSettings + "\r\nstate=1\r\n";
    const std::string sjisInState = "[main]\r\nstate=1 ; " + SjisHotkey + "\r\nkey=75\r\n";
    const std::string equalsInState =
        "[main]\r\nstate=1 ; caf" + Latin1EAcute + "=on\r\nkey=75\r\n";
    const std::string jaInState = "[main]\nkey=75\nstate=1 ; " + ja + "\n; memo\n";
    const std::string jaInStateCrlf = "[main]\r\nkey=75\r\nstate=1 ; " + ja + "\r\n; memo\r\n";
    const std::string jaLast = "[other]\n; " + ja;
    return {
        // In 932 the reader takes "state=1" into the note: it reads no state.
        {"UTF-8 note ending in a lead byte above the state line, LF", jaAbove,
         Join(Rewritten({1252, 936}, jaAbove, "state=1"),
              Added({932}, "[main]\nstate= 1\n; " + ja + "\nstate=1\nkey=75\n"))},
        // The lead byte takes the CR; the LF still ends the line.
        {"the same note, CRLF", "[main]\r\n; " + ja + "\r\nstate=1\r\nkey=75\r\n",
         Rewritten(AllCodePages, "[main]\r\n; " + ja + "\r\nstate=1\r\nkey=75\r\n", "state=1")},
        {"Chinese UTF-8 note above the state line, LF", zhAbove,
         Join(Rewritten({1252}, zhAbove, "state=1"),
              Added({932, 936}, "[main]\nstate= 1\n; " + ZhState + "\nstate=1\nkey=75\n"))},
        // In 932 the header line runs on over "state=1": the entry goes after that.
        {"UTF-8 note after the header, LF", jaHeader,
         Join(Rewritten({1252, 936}, jaHeader, "state=1"),
              Added({932}, "[main] ; " + JaSettings + "\nstate=1\nstate= 1\nkey=75\n"))},
        {"the same note after the header, CRLF",
         "[main] ; " + JaSettings + "\r\nstate=1\r\nkey=75\r\n",
         Rewritten(AllCodePages, "[main] ; " + JaSettings + "\r\nstate=1\r\nkey=75\r\n",
                   "state=1")},
        // Read byte by byte (1252), the header's last ']' is the one inside 従: no [main].
        {"Shift-JIS note after the header, a second byte ']'", sjisHeader,
         Join(Rewritten({932, 936}, sjisHeader, "state=1"),
              Added({1252}, sjisHeader + "[main]\r\nstate= 1\r\n"))},
        // In 1252 a header that ends [main]; in 932 and 936 a key line inside it.
        {"Shift-JIS line that opens with '[' and whose only ']' is a second byte", sjisOpen,
         Join(Rewritten({932, 936}, sjisOpen, "state=1"),
              Added({1252},
                    "[main]\r\nstate= 1\r\nkey=75\r\n[" + SjisFormerSettings + "\r\nstate=1\r\n"))},
        {"Shift-JIS note in the state line, a second byte '['", sjisInState,
         Rewritten(AllCodePages, sjisInState, "state=1 ; " + SjisHotkey)},
        {"note in the state line with a lead byte before '='", equalsInState,
         Rewritten(AllCodePages, equalsInState, "state=1 ; caf" + Latin1EAcute + "=on")},
        // In 932 the reader runs the state line on over "; memo"; the rewrite replaces
        // the line as the editor shows it, and "; memo" becomes a line of its own.
        {"UTF-8 note ending in a lead byte in the state line, LF", jaInState,
         Rewritten(AllCodePages, jaInState, "state=1 ; " + ja)},
        {"the same note in the state line, CRLF", jaInStateCrlf,
         Rewritten(AllCodePages, jaInStateCrlf, "state=1 ; " + ja)},
        // The lead byte last in the file would take a single line end added after it.
        {"no [main], the file ending in a lead byte", jaLast,
         Join(Added({1252, 936}, jaLast + "\n[main]\nstate= 1\n"),
              Added({932}, jaLast + "\n\n[main]\nstate= 1\n"))},
    };
}

// The code page this run was started for; a run in another one proves nothing.
uint32_t ExpectedCodePage() {
    const char* expected = std::getenv("ZARVOK_CODE_PAGE");
    return expected == nullptr ? 0 : static_cast<uint32_t>(std::strtoul(expected, nullptr, 10));
}

} // namespace

TEST(CodePages, TheProcessRunsInTheExpectedCodePage) {
    ASSERT_NE(ExpectedCodePage(), 0u) << "ZARVOK_CODE_PAGE is not set";
    EXPECT_EQ(GetACP(), ExpectedCodePage());
}

// Two presses on each file: every message says what the reader then reads, the
// reader reads the two states in turn, and the bytes are as the table says.
TEST(CodePages, TwoPressesOnNotesInOtherLanguages) {
    const uint32_t codePage = GetACP();
    ASSERT_EQ(codePage, ExpectedCodePage());
    HotkeyPresses presses;
    for (const CodePageRow& row : CodePageRows()) {
        SCOPED_TRACE(row.name + " in code page " + std::to_string(codePage) + ": " +
                     Shown(row.before));
        const Outcome* outcome = nullptr;
        for (const Outcome& o : row.outcomes)
            if (o.codePage == codePage)
                outcome = &o;
        ASSERT_NE(outcome, nullptr) << "no outcome for this code page";

        PluginFolder folder("codepage");
        WriteFileBytes(folder.iniPath, row.before);
        int32_t read = ReadState(folder.iniPath);
        EXPECT_EQ(read, outcome->readBefore);
        for (const std::string* after : {&outcome->afterFirst, &outcome->afterSecond}) {
            const int32_t wanted = ToggledState(read == NoState ? 0 : read);
            EXPECT_EQ(presses.Press(), MessageFor(wanted));
            EXPECT_EQ(Shown(ReadFileBytes(folder.iniPath)), Shown(*after));
            read = ReadState(folder.iniPath);
            EXPECT_EQ(read, wanted) << "the message does not say what the reader reads";
            EXPECT_EQ(ListFolder(folder.dir),
                      (std::vector<std::string>{"Zarvok.asi", "Zarvok.ini"}));
        }
    }
}

namespace {

int32_t ReadKey(const std::string& iniPath) {
    return static_cast<int32_t>(GetPrivateProfileIntA("main", "key", 0, iniPath.c_str()));
}

} // namespace

// The shipped settings with a note in four languages at five places, saved six ways:
// in every code page each of two presses is stored and says what the reader then
// reads, and a hotkey that the reader read before still reads the same.
TEST(CodePages, PlayersFilesWithNotes) {
    ASSERT_EQ(GetACP(), ExpectedCodePage());
    HotkeyPresses presses;
    int keysRead = 0;
    for (const PlayerFile& file : PlayerFiles()) {
        SCOPED_TRACE(file.name + ": " + Shown(file.bytes));
        PluginFolder folder("player");
        WriteFileBytes(folder.iniPath, file.bytes);
        const int32_t key = ReadKey(folder.iniPath);
        int32_t read = ReadState(folder.iniPath);
        for (int press = 0; press < 2; ++press) {
            const int32_t wanted = ToggledState(read == NoState ? 0 : read);
            EXPECT_EQ(presses.Press(), MessageFor(wanted)) << "press " << press;
            read = ReadState(folder.iniPath);
            EXPECT_EQ(read, wanted) << "press " << press;
        }
        if (key != 0) {
            ++keysRead;
            EXPECT_EQ(ReadKey(folder.iniPath), key) << "the hotkey changed";
        }
    }
    // Else the hotkey's half of the promise held for no file.
    EXPECT_GT(keysRead, 0) << "no file's hotkey read in code page " << GetACP();
}

namespace {

// Whether `after` is `before` with one piece changed as the writer changes it, seen
// byte by byte (whatever the code page): the text of one line, up to its first CR or
// LF byte, replaced by the entry; or the entry put in as a line of its own at the
// start of a line; or, at the end, after the line ends that a last line lacked, the
// entry alone or under "[main]".
testing::AssertionResult OneSplice(const std::string& before, const std::string& after,
                                   int32_t state) {
    if (before == after)
        return testing::AssertionSuccess();
    const std::string entry = "state= " + std::to_string(state);
    std::size_t same = 0;
    while (same < before.size() && same < after.size() && before[same] == after[same])
        ++same;
    // after == before[0, at) + piece + before[resume, end)
    auto spliced = [&](std::size_t at, const std::string& piece, std::size_t resume) {
        return after.size() == at + piece.size() + before.size() - resume &&
               after.compare(at, piece.size(), piece) == 0 &&
               after.compare(at + piece.size(), std::string::npos, before, resume,
                             std::string::npos) == 0;
    };
    // The piece starts within its own length before the first byte that differs.
    for (std::size_t at = same + 1; at-- > 0 && at + 40 > same;) {
        const bool atEnd = at == before.size();
        if (!atEnd && at > 0 && before[at - 1] != '\r' && before[at - 1] != '\n')
            continue;
        std::size_t lineEnd = before.find_first_of("\r\n", at);
        if (lineEnd == std::string::npos)
            lineEnd = before.size();
        if (!atEnd && spliced(at, entry, lineEnd))
            return testing::AssertionSuccess();
        for (const std::string end : {"\r\n", "\n", "\r"}) {
            if (spliced(at, entry + end, at))
                return testing::AssertionSuccess();
            for (const std::string& lacked : {std::string(), end, end + end})
                if (atEnd && (spliced(at, lacked + entry + end, at) ||
                              spliced(at, lacked + "[main]" + end + entry + end, at)))
                    return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure() << "not one state entry changed: " << Shown(after);
}

} // namespace

// Generated files toggled off and on again: in every code page the rewrite finds what
// the reader finds, so each toggle is stored (the writer asks the reader before it
// says so), the reader reads it, and no other bytes change.
TEST(CodePages, GeneratedFilesToggledTwice) {
    ASSERT_EQ(GetACP(), ExpectedCodePage());
    std::mt19937 random(20261223u);
    PluginFolder folder("generated");
    for (int i = 0; i < 120 && !HasFailure(); ++i) {
        const std::string original = GenerateSettingsFile(random);
        SCOPED_TRACE("generated file " + std::to_string(i) + ": " + Shown(original));
        WriteFileBytes(folder.iniPath, original);
        std::string before = original;
        for (const int32_t state : {1, 0}) {
            SCOPED_TRACE("state " + std::to_string(state));
            ASSERT_EQ(IniWriteState(state), 1);
            const std::string after = ReadFileBytes(folder.iniPath);
            EXPECT_EQ(ReadState(folder.iniPath), state);
            EXPECT_TRUE(OneSplice(before, after, state));
            EXPECT_EQ(ListFolder(folder.dir),
                      (std::vector<std::string>{"Zarvok.asi", "Zarvok.ini"}));
            before = after;
        }
    }
}
