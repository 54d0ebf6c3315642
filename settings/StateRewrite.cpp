#include "settings/StateRewrite.h"
#include "settings/Settings.h"

#include <cstring>

namespace {

// The profile reader decodes a file by its byte-order mark: it reads UTF-16 with one,
// UTF-8 after its mark and any other file with the ANSI code page. Its syntax is all
// ASCII, so the rewrite walks the bytes a character at a time: one byte, a lead byte
// with its second byte, or one UTF-16 unit. Positions are byte offsets into the file,
// so the bytes that stay are copied as they are.
constexpr int32_t AnsiText = 0;
constexpr int32_t Utf8Text = 1;
constexpr int32_t Utf16Little = 2;
constexpr int32_t Utf16Big = 3;

constexpr uint32_t None = 0xFFFFFFFF;

// The file's characters lie in [begin, end): they start after the byte-order mark and
// end before an odd last byte of a UTF-16 file, which is no character.
struct Text {
    const uint8_t* bytes;
    uint32_t fileSize;
    uint32_t begin;
    uint32_t end;
    int32_t encoding;
    const uint8_t* leadBytes;
};

Text OpenText(const char* fileBytes, uint32_t fileSize, const LeadByteTable& leadBytes) {
    Text text{
        reinterpret_cast<const uint8_t*>(fileBytes), fileSize, 0, fileSize, AnsiText, leadBytes};
    if (fileSize >= 3 && std::memcmp(fileBytes, "\xEF\xBB\xBF", 3) == 0) {
        text.begin = 3;
        text.encoding = Utf8Text;
    } else if (fileSize >= 2 && std::memcmp(fileBytes, "\xFF\xFE", 2) == 0) {
        text.begin = 2;
        text.encoding = Utf16Little;
    } else if (fileSize >= 2 && std::memcmp(fileBytes, "\xFE\xFF", 2) == 0) {
        text.begin = 2;
        text.encoding = Utf16Big;
    }
    if (text.encoding == Utf16Little || text.encoding == Utf16Big)
        text.end = text.begin + (fileSize - text.begin) / 2 * 2;
    return text;
}

// Returns the character at byte `at` (before text.end) and sets its size in bytes. A
// two-byte character of 8-bit text comes as lead << 8 | second, which lies above every
// single byte, so that no syntax character matches it. A lead byte before a NUL or
// last in the file stands alone, as for the reader.
uint32_t CharAt(const Text& text, uint32_t at, uint32_t& size) {
    const uint32_t first = text.bytes[at];
    if (text.encoding == Utf16Little || text.encoding == Utf16Big) {
        size = 2;
        const uint32_t second = text.bytes[at + 1];
        return text.encoding == Utf16Little ? first | second << 8 : first << 8 | second;
    }
    size = 1;
    if (text.encoding == AnsiText && text.leadBytes[first] && at + 1 < text.end &&
        text.bytes[at + 1] != 0) {
        size = 2;
        return first << 8 | text.bytes[at + 1];
    }
    return first;
}

uint32_t After(const Text& text, uint32_t at) {
    uint32_t size = 0;
    CharAt(text, at, size);
    return at + size;
}

// Tells the characters that the profile reader trims around names, values and lines
// (Ctrl-Z included).
bool IsBlank(uint32_t c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A;
}

bool IsLineBreak(uint32_t c) {
    return c == '\r' || c == '\n';
}

// Tells a two-byte character of 8-bit text whose second byte is a CR or an LF: an
// editor ends the line there, the reader does not.
bool HidesLineBreak(const Text& text, uint32_t c) {
    return text.encoding == AnsiText && c > 0xFF && IsLineBreak(c & 0xFF);
}

uint32_t LowerAscii(uint32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// A line as the reader delimits it lies in [start, stop): stop is at a CR or LF
// character or the end, and the next line begins at `next`. `first` is its first
// non-blank character, `close` the last ']' after a first '[' (the line is then a
// section header), and `equals` its first '='; each is stop where there is none.
struct Line {
    uint32_t start;
    uint32_t stop;
    uint32_t next;
    uint32_t first;
    uint32_t close;
    uint32_t equals;
};

// Returns the size of the line end at `at` (CR LF, CR or LF), or 0 at the end of the
// text.
uint32_t LineEndSize(const Text& text, uint32_t at) {
    if (at >= text.end)
        return 0;
    uint32_t size = 0;
    uint32_t second = 0;
    if (CharAt(text, at, size) == '\r' && at + size < text.end &&
        CharAt(text, at + size, second) == '\n')
        return size + second;
    return size;
}

// Reads the line that begins at `at`.
void ReadLine(const Text& text, uint32_t at, Line& line) {
    line.start = at;
    line.first = line.close = line.equals = None;
    bool header = false;
    uint32_t size = 0;
    for (; at < text.end; at += size) {
        const uint32_t c = CharAt(text, at, size);
        if (IsLineBreak(c))
            break;
        if (line.first == None) {
            if (IsBlank(c))
                continue;
            line.first = at;
            header = c == '[';
        } else if (header && c == ']') {
            line.close = at;
        }
        if (c == '=' && line.equals == None)
            line.equals = at;
    }
    line.stop = at;
    line.next = at + LineEndSize(text, at);
    line.first = line.first == None ? line.stop : line.first;
    line.close = line.close == None ? line.stop : line.close;
    line.equals = line.equals == None ? line.stop : line.equals;
}

// Tells whether the characters from `at` up to `stop` are `name` (lowercase) as the
// profile reader compares names: it ignores ASCII case and trims blanks before
// `stop`, and a NUL ends the name.
bool NameIs(const Text& text, uint32_t at, uint32_t stop, const char* name) {
    uint32_t size = 0;
    for (; *name != '\0'; ++name, at += size)
        if (at >= stop || LowerAscii(CharAt(text, at, size)) != static_cast<uint8_t>(*name))
            return false;
    if (at < stop && CharAt(text, at, size) == 0)
        return true;
    for (; at < stop; at += size)
        if (!IsBlank(CharAt(text, at, size)))
            return false;
    return true;
}

// Walks the lines as the profile reader does: blank lines are nothing, a section
// header's name runs from its '[' to its last ']', any other line is a key. Returns
// 1 with `line` the first "state" entry of the first "main" section; else returns 0
// with afterHeader where the line after main's header begins (None where there is no
// such section).
int32_t FindStateEntry(const Text& text, Line& line, uint32_t& afterHeader) {
    afterHeader = None;
    bool inMain = false;
    for (uint32_t at = text.begin; at < text.end; at = line.next) {
        ReadLine(text, at, line);
        if (line.first == line.stop)
            continue;
        if (line.close != line.stop) {
            // Only the first "main" section counts, as for the reader.
            if (inMain)
                return 0;
            uint32_t name = After(text, line.first);
            uint32_t size = 0;
            while (name < line.close && IsBlank(CharAt(text, name, size)))
                name += size;
            if (NameIs(text, name, line.close, SettingsSection)) {
                inMain = true;
                afterHeader = line.next;
            }
            continue;
        }
        // A "state" line without '=' is still the entry the reader finds first.
        if (inMain && NameIs(text, line.first, line.equals, StateKey))
            return 1;
    }
    return 0;
}

// Returns the line end for added lines: they end as the file's first line does, and
// with Windows' own CR LF in a file that has no line end yet.
const char* FileLineEnd(const Text& text) {
    Line first;
    ReadLine(text, text.begin, first);
    uint32_t size = 0;
    if (first.next == first.stop)
        return "\r\n";
    if (CharAt(text, first.stop, size) == '\n')
        return "\n";
    return first.next - first.stop > size ? "\r\n" : "\r";
}

// Returns the position of the text's last character, or text.end when it has none.
uint32_t LastChar(const Text& text) {
    uint32_t last = text.end;
    for (uint32_t at = text.begin; at < text.end; at = After(text, at))
        last = at;
    return last;
}

// The output holds the new bytes as they are put. `size` counts on past `capacity`
// where they do not fit; nothing is stored beyond it.
struct Output {
    char* bytes;
    uint32_t size;
    uint32_t capacity;
    int32_t encoding;
};

void PutBytes(Output& out, const void* bytes, uint32_t count) {
    if (out.size <= out.capacity && count <= out.capacity - out.size)
        std::memcpy(out.bytes + out.size, bytes, count);
    out.size += count;
}

// Puts one character of a single byte in the file's encoding.
void PutChar(Output& out, uint32_t c) {
    const char units[2][2] = {{static_cast<char>(c), 0}, {0, static_cast<char>(c)}};
    if (out.encoding == Utf16Little || out.encoding == Utf16Big)
        PutBytes(out, units[out.encoding == Utf16Big], 2);
    else
        PutBytes(out, units[0], 1);
}

void PutText(Output& out, const char* ascii) {
    for (; *ascii != '\0'; ++ascii)
        PutChar(out, static_cast<uint8_t>(*ascii));
}

// Puts "state= N".
void PutEntry(Output& out, int32_t state) {
    PutText(out, StateKey);
    PutText(out, "= ");
    uint32_t magnitude = static_cast<uint32_t>(state);
    if (state < 0) {
        PutChar(out, '-');
        magnitude = 0u - magnitude;
    }
    char digits[10];
    uint32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        PutChar(out, static_cast<uint8_t>(digits[--count]));
}

// Replaces the entry's line by the new entry, as far as an editor shows the line: a
// line end byte inside a character stays, now after the entry, where it ends the line
// for the reader too.
void ReplaceEntry(const Text& text, const Line& line, int32_t state, Output& out) {
    PutBytes(out, text.bytes, line.start);
    PutEntry(out, state);
    uint32_t resume = line.start;
    uint32_t size = 0;
    for (; resume < line.stop; resume += size) {
        const uint32_t c = CharAt(text, resume, size);
        if (HidesLineBreak(text, c)) {
            PutChar(out, c & 0xFF);
            resume += size;
            break;
        }
    }
    PutBytes(out, text.bytes + resume, text.fileSize - resume);
}

// Puts the entry in after main's header line, or under a new "[main]" at the end.
void InsertEntry(const Text& text, uint32_t afterHeader, int32_t state, Output& out) {
    const char* lineEnd = FileLineEnd(text);
    const uint32_t at = afterHeader == None ? text.end : afterHeader;
    PutBytes(out, text.bytes, at);
    // A last line without a line end gets one before anything follows it; a last
    // line that ends in a lead byte gets two, since the lead byte takes the first as
    // its second byte.
    const uint32_t last = at == text.end ? LastChar(text) : text.end;
    uint32_t size = 0;
    const uint32_t c = last != text.end ? CharAt(text, last, size) : 0;
    if (last != text.end && !IsLineBreak(c)) {
        PutText(out, lineEnd);
        if (text.encoding == AnsiText && c <= 0xFF && text.leadBytes[c])
            PutText(out, lineEnd);
    }
    if (afterHeader == None) {
        PutChar(out, '[');
        PutText(out, SettingsSection);
        PutChar(out, ']');
        PutText(out, lineEnd);
    }
    PutEntry(out, state);
    PutText(out, lineEnd);
    PutBytes(out, text.bytes + at, text.fileSize - at);
}

} // namespace

uint32_t RewriteState(const char* fileBytes, uint32_t fileSize, int32_t state,
                      const LeadByteTable& leadBytes, char* out, uint32_t outSize) {
    const Text text = OpenText(fileBytes, fileSize, leadBytes);
    Output output{out, 0, outSize, text.encoding};
    Line line;
    uint32_t afterHeader = None;
    if (FindStateEntry(text, line, afterHeader))
        ReplaceEntry(text, line, state, output);
    else
        InsertEntry(text, afterHeader, state, output);
    return output.size <= outSize ? output.size : 0;
}
