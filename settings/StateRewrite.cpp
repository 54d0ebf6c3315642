#include "settings/StateRewrite.h"
#include "settings/Settings.h"

namespace {

// The profile reader decodes a file by its byte-order mark: UTF-16 with one,
// else 8-bit text (UTF-8 after its mark). Its syntax is all ASCII, so 8-bit text
// is parsed unit per byte and UTF-16 unit per 16-bit code.
constexpr int32_t ByteText = 0;
constexpr int32_t Utf16Little = 1;
constexpr int32_t Utf16Big = 2;

int32_t DetectEncoding(const std::string& bytes, std::string::size_type& markSize) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        markSize = 3;
        return ByteText;
    }
    markSize = 2;
    if (bytes.compare(0, 2, "\xFF\xFE") == 0)
        return Utf16Little;
    if (bytes.compare(0, 2, "\xFE\xFF") == 0)
        return Utf16Big;
    markSize = 0;
    return ByteText;
}

std::u16string Decode(const std::string& bytes, std::string::size_type from, int32_t encoding) {
    std::u16string text;
    if (encoding == ByteText) {
        for (std::string::size_type i = from; i < bytes.size(); ++i)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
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
        if (encoding == ByteText) {
            out += static_cast<char>(unit);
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

} // namespace

std::string RewriteState(const std::string& fileBytes, int32_t state) {
    std::string::size_type markSize = 0;
    const int32_t encoding = DetectEncoding(fileBytes, markSize);
    std::u16string text = Decode(fileBytes, markSize, encoding);
    const std::u16string lineEnd = FileLineEnd(text);

    const std::u16string entry = Widen(std::string(StateKey) + "= " + std::to_string(state));

    // Walk the lines as the profile reader does: a line ends at CR or LF, blank
    // lines are nothing, a line whose first non-blank is '[' and that holds a later
    // ']' is a section header (its name runs to the last ']'), any other is a key.
    std::size_t afterHeader = std::u16string::npos;
    bool inMain = false;
    bool stored = false;
    std::size_t next = 0;
    while (next < text.size() && !stored) {
        const std::size_t lineStart = next;
        std::size_t end = lineStart;
        while (end < text.size() && !IsLineBreak(text[end]))
            ++end;
        const std::size_t lineStop = end;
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
                    break;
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
        // A "state" line without '=' is still the entry the reader finds first. The
        // whole line becomes the entry: text after the old value would be read as
        // part of the new one.
        if (NameIs(text, begin, keyEnd, StateKey)) {
            text.replace(lineStart, lineStop - lineStart, entry);
            stored = true;
        }
    }

    if (!stored) {
        std::u16string added;
        const std::size_t at = afterHeader == std::u16string::npos ? text.size() : afterHeader;
        // A last line without a line end gets one before anything follows it.
        if (at == text.size() && !text.empty() && !IsLineBreak(text.back()))
            added = lineEnd;
        if (afterHeader == std::u16string::npos)
            added += Widen(std::string("[") + SettingsSection + "]") + lineEnd;
        added += entry + lineEnd;
        text.insert(at, added);
    }

    std::string out = fileBytes.substr(0, markSize);
    Encode(text, encoding, out);
    // An odd last byte of a UTF-16 file is no character; keep it where it was, last.
    if (encoding != ByteText && (fileBytes.size() - markSize) % 2 == 1)
        out += fileBytes.back();
    return out;
}
