#include "settings/StateRewrite.h"
#include "settings/Settings.h"

namespace {

// The profile reader decodes a file by its byte-order mark: UTF-16 with one, UTF-8
// after its mark, any other file with the ANSI code page. Its syntax is all ASCII,
// so the text is parsed a character at a time: one byte, a lead byte with its
// second byte, or one UTF-16 unit.
constexpr int32_t AnsiText = 0;
constexpr int32_t Utf8Text = 1;
constexpr int32_t Utf16Little = 2;
constexpr int32_t Utf16Big = 3;

int32_t DetectEncoding(const std::string& bytes, std::string::size_type& markSize) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        markSize = 3;
        return Utf8Text;
    }
    markSize = 2;
    if (bytes.compare(0, 2, "\xFF\xFE") == 0)
        return Utf16Little;
    if (bytes.compare(0, 2, "\xFE\xFF") == 0)
        return Utf16Big;
    markSize = 0;
    return AnsiText;
}

// 8-bit text holds a two-byte character as one unit, lead << 8 | second: above every
// single byte, so that no syntax character matches it, and written back as the same
// two bytes. A lead byte before a NUL or last in the file stands alone, as for the
// reader.
std::u16string Decode(const std::string& bytes, std::string::size_type from, int32_t encoding,
                      const LeadByteTable& leadBytes) {
    std::u16string text;
    if (encoding == AnsiText || encoding == Utf8Text) {
        for (std::string::size_type i = from; i < bytes.size(); ++i) {
            const unsigned byte = static_cast<unsigned char>(bytes[i]);
            if (encoding == AnsiText && leadBytes[byte] && i + 1 < bytes.size() &&
                bytes[i + 1] != '\0')
                text += static_cast<char16_t>(byte << 8 | static_cast<unsigned char>(bytes[++i]));
            else
                text += static_cast<char16_t>(byte);
        }
        return text;
    }
    for (std::string::size_type i = from; i + 1 < bytes.size(); i += 2) {
        const unsigned first = static_cast<unsigned char>(bytes[i]);
        const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<char16_t>(encoding == Utf16Little ? first | second << 8
                                                              : first << 8 | second);
    }
    return text;
}

void Encode(const std::u16string& text, int32_t encoding, std::string& out) {
    for (const char16_t unit : text) {
        if (encoding == AnsiText || encoding == Utf8Text) {
            if (unit > 0xFF)
                out += static_cast<char>(unit >> 8);
            out += static_cast<char>(unit & 0xFF);
        } else if (encoding == Utf16Little) {
            out += static_cast<char>(unit & 0xFF);
            out += static_cast<char>(unit >> 8);
        } else {
            out += static_cast<char>(unit >> 8);
            out += static_cast<char>(unit & 0xFF);
        }
    }
}

// What the profile reader trims around names, values and lines (Ctrl-Z included).
bool IsBlank(char16_t c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A;
}

bool IsLineBreak(char16_t c) {
    return c == '\r' || c == '\n';
}

// A two-byte character of 8-bit text whose second byte is a CR or an LF: an editor
// ends the line there, the reader does not.
bool HidesLineBreak(char16_t unit, int32_t encoding) {
    return encoding == AnsiText && unit > 0xFF && IsLineBreak(unit & 0xFF);
}

// A lead byte that stands alone, as one does last in the file.
bool IsLoneLeadByte(char16_t unit, int32_t encoding, const LeadByteTable& leadBytes) {
    return encoding == AnsiText && unit <= 0xFF && leadBytes[unit];
}

char16_t LowerAscii(char16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Whether text[begin, end) is `name` (lowercase) as the profile reader compares
// names: ASCII case ignored, and a NUL ends the name.
bool NameIs(const std::u16string& text, std::size_t begin, std::size_t end, const char* name) {
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i)
        if (begin + i >= end || LowerAscii(text[begin + i]) != static_cast<char16_t>(name[i]))
            return false;
    return begin + i == end || text[begin + i] == 0;
}

// The length of the line end at `at`: CR LF, CR or LF; 0 at the end of the text.
std::size_t LineEndLength(const std::u16string& text, std::size_t at) {
    if (at >= text.size())
        return 0;
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Added lines end as the file's first line does; Windows' own CR LF for a file
// that has no line end yet.
std::u16string FileLineEnd(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsLineBreak(text[i]))
            return text.substr(i, LineEndLength(text, i));
    return u"\r\n";
}

// Walks the lines as the profile reader does: a line ends at CR or LF, blank lines
// are nothing, a line whose first non-blank is '[' and that holds a later ']' is a
// section header (its name runs to the last ']'), any other is a key. Returns 1 with
// [lineStart, lineStop) the line of the first "state" entry of the first "main"
// section; else 0, with afterHeader where the line after main's header begins
// (npos: no such section).
int32_t FindStateEntry(const std::u16string& text, std::size_t& lineStart, std::size_t& lineStop,
                       std::size_t& afterHeader) {
    afterHeader = std::u16string::npos;
    bool inMain = false;
    std::size_t next = 0;
    while (next < text.size()) {
        lineStart = next;
        std::size_t end = lineStart;
        while (end < text.size() && !IsLineBreak(text[end]))
            ++end;
        lineStop = end;
        next = end + LineEndLength(text, end);
        std::size_t begin = lineStart;
        while (begin < end && IsBlank(text[begin]))
            ++begin;
        while (end > begin && IsBlank(text[end - 1]))
            --end;
        if (begin == end)
            continue;

        if (text[begin] == '[') {
            std::size_t close = end - 1;
            while (close > begin && text[close] != ']')
                --close;
            if (close > begin) {
                // Only the first "main" section counts, as for the reader.
                if (inMain)
                    return 0;
                std::size_t nameBegin = begin + 1;
                std::size_t nameEnd = close;
                while (nameBegin < nameEnd && IsBlank(text[nameBegin]))
                    ++nameBegin;
                while (nameEnd > nameBegin && IsBlank(text[nameEnd - 1]))
                    --nameEnd;
                if (NameIs(text, nameBegin, nameEnd, SettingsSection)) {
                    inMain = true;
                    afterHeader = next;
                }
                continue;
            }
        }
        if (!inMain)
            continue;

        std::size_t equals = begin;
        while (equals < end && text[equals] != '=')
            ++equals;
        std::size_t keyEnd = equals;
        while (keyEnd > begin && IsBlank(text[keyEnd - 1]))
            --keyEnd;
        // A "state" line without '=' is still the entry the reader finds first.
        if (NameIs(text, begin, keyEnd, StateKey))
            return 1;
    }
    return 0;
}

} // namespace

std::string RewriteState(const std::string& fileBytes, int32_t state,
                         const LeadByteTable& leadBytes) {
    std::string::size_type markSize = 0;
    const int32_t encoding = DetectEncoding(fileBytes, markSize);
    std::u16string text = Decode(fileBytes, markSize, encoding, leadBytes);
    const std::u16string lineEnd = FileLineEnd(text);
    const std::u16string entry = Widen(std::string(StateKey) + "= " + std::to_string(state));

    std::size_t lineStart = 0;
    std::size_t lineStop = 0;
    std::size_t afterHeader = 0;
    if (FindStateEntry(text, lineStart, lineStop, afterHeader)) {
        // The line as far as an editor shows it; a line end byte inside a character
        // stays, now after the entry, where it ends the line for the reader too.
        std::size_t stop = lineStart;
        while (stop < lineStop && !HidesLineBreak(text[stop], encoding))
            ++stop;
        std::u16string replacement = entry;
        if (stop < lineStop)
            replacement += static_cast<char16_t>(text[stop++] & 0xFF);
        text.replace(lineStart, stop - lineStart, replacement);
    } else {
        std::u16string added;
        const std::size_t at = afterHeader == std::u16string::npos ? text.size() : afterHeader;
        // A last line without a line end gets one before anything follows it; after
        // a lead byte, two, since the lead byte takes the first as its second byte.
        if (at == text.size() && !text.empty() && !IsLineBreak(text.back())) {
            added = lineEnd;
            if (IsLoneLeadByte(text.back(), encoding, leadBytes))
                added += lineEnd;
        }
        if (afterHeader == std::u16string::npos)
            added += Widen(std::string("[") + SettingsSection + "]") + lineEnd;
        added += entry + lineEnd;
        text.insert(at, added);
    }

    std::string out = fileBytes.substr(0, markSize);
    Encode(text, encoding, out);
    // An odd last byte of a UTF-16 file is no character; keep it where it was, last.
    if ((encoding == Utf16Little || encoding == Utf16Big) && (fileBytes.size() - markSize) % 2 == 1)
        out += fileBytes.back();
    return out;
}
