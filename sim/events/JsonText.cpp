#include "sim/events/JsonText.h"

#include "sim/input/Utf8.h"

namespace sim {

namespace {

// Whether the byte goes out as it is, outside an escape or a multi-byte sequence.
bool Plain(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

char* WriteEscaped(char* out, unsigned char c) {
    static const char Hex[] = "0123456789abcdef";
    *out++ = '\\';
    switch (c) {
    case '"':
    case '\\':
        *out++ = static_cast<char>(c);
        return out;
    case '\b':
        *out++ = 'b';
        return out;
    case '\t':
        *out++ = 't';
        return out;
    case '\n':
        *out++ = 'n';
        return out;
    case '\f':
        *out++ = 'f';
        return out;
    case '\r':
        *out++ = 'r';
        return out;
    default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = Hex[c >> 4];
        *out++ = Hex[c & 15];
        return out;
    }
}

} // namespace

char* WriteJsonString(char* out, std::string_view text) {
    *out++ = '"';
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin;
    while (p < end) {
        // Byte by byte: the runs are short, and the C runtime's memcpy costs more here.
        while (p < end && Plain(*p))
            *out++ = static_cast<char>(*p++);
        if (p == end)
            break;
        if (*p < 0x80) {
            out = WriteEscaped(out, *p++);
            continue;
        }
        size_t valid = 0;
        const size_t length = Utf8Sequence(text, static_cast<size_t>(p - begin), &valid);
        if (length != 0) {
            for (const unsigned char* sequenceEnd = p + length; p < sequenceEnd;)
                *out++ = static_cast<char>(*p++);
        } else {
            // A byte that begins nothing is dropped; a sequence cut short is dropped up
            // to the byte that cut it, which is then read afresh. Either becomes U+FFFD.
            *out++ = '\xEF';
            *out++ = '\xBF';
            *out++ = '\xBD';
            p += valid == 0 ? 1 : valid;
        }
    }
    *out++ = '"';
    return out;
}

char* WriteJsonNumber(char* out, uint64_t value) {
    if (value > 0xFFFFFFFFu) { // rare: the 64-bit division only here
        char* end = WriteJsonNumber(out, value / 1000000000u);
        uint32_t low = static_cast<uint32_t>(value % 1000000000u);
        for (int i = 8; i >= 0; --i, low /= 10)
            end[i] = static_cast<char>('0' + low % 10);
        return end + 9;
    }
    uint32_t small = static_cast<uint32_t>(value);
    int digits = 1;
    for (uint32_t limit = 10; digits < 10 && small >= limit; limit *= 10)
        ++digits;
    for (int i = digits - 1; i >= 0; --i, small /= 10)
        out[i] = static_cast<char>('0' + small % 10);
    return out + digits;
}

char* WriteJsonNumber(char* out, int64_t value) {
    if (value >= 0)
        return WriteJsonNumber(out, static_cast<uint64_t>(value));
    *out++ = '-';
    return WriteJsonNumber(out, uint64_t(0) - static_cast<uint64_t>(value));
}

} // namespace sim
