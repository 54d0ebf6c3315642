/*
 * Builds each row's input and expected output as exact bytes, so line ends, byte-order marks and
 * stray bytes count as much as the text. The long inputs are assembled first in local strings,
 * then the table mixes them with literals and with UTF-16 text made by the helper. Where a row
 * uses generated text, both its sides come from the same string, so they differ just in the state
 * entry.
 */
#include "tests/settings/WriterRows.h"

// Widens each byte to a two-byte unit with a zero high byte, which is right for ASCII only: n
// characters give 2 + 2n bytes. "[" becomes FF FE 5B 00 in little-endian order and FE FF 00 5B in
// big-endian. Rows of odd length append one more byte to the result.
std::string Utf16(const std::string& ascii, bool littleEndian) {
    // Neither mark holds a zero byte, so a plain literal carries both of its bytes.
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    // The pair is built from a list of two characters because a C string would end at the zero
    // byte and lose it.
    for (const char c : ascii)
        out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

std::vector<WriterRow> WriterRows() {
    // Sized so that "; " and this text make a line of exactly 300 characters before its line end;
    // the "note=" line, with one x more, has 304.
    const std::string longText(298, 'x');
    // The header is the first of the 250 lines; the loop adds the other 249.
    std::string longFileBefore = "[main]\r\n";
    // The conditional binds looser than +, so the whole "k1=1" line is its other branch. At 230
    // the state entry takes the place of k230, far down the section with ordinary keys on both
    // sides.
    for (int i = 1; i < 250; ++i)
        longFileBefore +=
            i == 230 ? "state=0\r\n" : "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    std::string paddedLines;
    // With the header, state and key lines before them, 196 blank lines make 199. They stand in
    // both before and after, so a writer that trims trailing blank lines fails that row.
    for (int i = 0; i < 196; ++i)
        paddedLines += "\r\n";
    std::string longFileAfter = longFileBefore;
    // The 7 is the length of "state=0"; its line end stays. The new entry has 8 characters, so the
    // file grows by one byte and everything after it shifts. No generated key contains the
    // searched text; were it absent, replace would throw std::out_of_range.
    longFileAfter.replace(longFileAfter.find("state=0"), 7, "state= 1");

    // The rows fix these rules. The first state entry of the first main section is replaced as a
    // whole line, dropping its blanks, quotes and comment, but keeping its line end or lack of
    // one. Without an entry, one goes directly below the header; without a section, both go at the
    // end, after closing an unfinished last line. Added lines end as the file's first line does,
    // or with CR LF if it has none. Texts with a NUL inside need their length, 21 and 20 bytes, or
    // they would be cut at the first NUL.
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
        {"CR file, no state entry", true, "[main]\rkey=65\r", 1, "[main]\rstate= 1\rkey=65\r"},
        {"CR file, no main section, no last line end", true, "[other]\rx=1", 1,
         "[other]\rx=1\r[main]\rstate= 1\r"},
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
         "\xEF\xBB\xBF[main]\r\nstate= 1\r\n",
         "not saved: Windows' reader does not skip the mark, so finds no [main] on the first line"},
        {"UTF-8 byte-order mark, no main section", true, "\xEF\xBB\xBF; r\xC3\xA9glages\r\n", 1,
         "\xEF\xBB\xBF; r\xC3\xA9glages\r\n[main]\r\nstate= 1\r\n"},
        // A first byte that could begin a mark but does not is a character of the code
        // page (0xFF is 'y' with diaeresis in 1252), and so is a mark cut short.
        {"first byte 0xFF, no mark", true, "\xFF note\r\n[main]\r\nstate=0\r\n", 1,
         "\xFF note\r\n[main]\r\nstate= 1\r\n"},
        {"first byte 0xFE, no mark", true, "\xFE note\r\n[main]\r\nstate=0\r\n", 1,
         "\xFE note\r\n[main]\r\nstate= 1\r\n"},
        {"two bytes of a UTF-8 mark alone", true, "\xEF\xBB", 1,
         "\xEF\xBB\r\n[main]\r\nstate= 1\r\n"},
        {"one byte of a little-endian mark alone", true, "\xFF", 1,
         "\xFF\r\n[main]\r\nstate= 1\r\n"},
        {"one byte of a big-endian mark alone", true, "\xFE", 1, "\xFE\r\n[main]\r\nstate= 1\r\n"},
        {"UTF-16 little-endian", true, Utf16("[main]\r\nstate=0\r\nkey=65\r\n", true), 1,
         Utf16("[main]\r\nstate= 1\r\nkey=65\r\n", true)},
        // The odd last byte is no character; it stays, last.
        {"UTF-16 little-endian of odd length", true,
         Utf16("[main]\r\nstate=0\r\nkey=65\r\n", true) + "A", 1,
         Utf16("[main]\r\nstate= 1\r\nkey=65\r\n", true) + "A"},
        {"UTF-16 little-endian of odd length, no main section", true,
         Utf16("[other]\r\nx=1\r\n", true) + "A", 1,
         Utf16("[other]\r\nx=1\r\n[main]\r\nstate= 1\r\n", true) + "A"},
        {"UTF-16 big-endian, no state entry", true, Utf16("[main]\r\nkey=65\r\n", false), 1,
         Utf16("[main]\r\nstate= 1\r\nkey=65\r\n", false),
         "not saved: Windows' reader does not read UTF-16 big-endian files"},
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
