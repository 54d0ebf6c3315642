// Input echoed back to a person: in a refusal's one line, in the printed account. Every
// character that changes how a line shows is escaped: the C0 and C1 controls, DEL, the
// bidirectional controls (which reorder the text around them on a terminal) and bytes
// that are not UTF-8 (\n, \t, \x00, \x1B, \u009B, \u202E). So a message stays one line,
// shows in the order it was written, and no escape sequence reaches the terminal. A
// long value is shortened.
#pragma once

#include "sim/input/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace sim {

namespace echo {

// Returns the code point of the well-formed sequence of `length` bytes at `i`.
inline uint32_t CodePoint(std::string_view text, size_t i, size_t length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    static const unsigned char leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t code = byte(0) & leadBits[length];
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (byte(k) & 0x3F);
    return code;
}

// The characters of more than one byte that change how a line shows: the C1 controls
// (CSI among them) and the bidirectional marks, embeddings, overrides and isolates.
inline bool ChangesTheLine(uint32_t code) {
    return (code >= 0x80 && code < 0xA0) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Returns the length of the UTF-8 sequence at `i` when it is printable, else 0.
inline size_t PrintableSequence(std::string_view text, size_t i) {
    const size_t length = Utf8Sequence(text, i);
    if (length == 1) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        return c >= 0x20 && c < 0x7F ? 1 : 0;
    }
    return length == 0 || ChangesTheLine(CodePoint(text, i, length)) ? 0 : length;
}

} // namespace echo

inline std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (const size_t n = echo::PrintableSequence(text, i)) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        const size_t length = Utf8Sequence(text, i);
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char* named = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
        char code[12];
        if (named == nullptr) {
            // A whole character that changes the line is named by its code point; a byte
            // that begins no character, or a control of one byte, by itself.
            if (length > 1)
                std::snprintf(code, sizeof code, "\\u%04X",
                              static_cast<unsigned>(echo::CodePoint(text, i, length)));
            else
                std::snprintf(code, sizeof code, "\\x%02X", c);
            named = code;
        }
        out += named;
        i += length > 1 ? length : 1;
    }
    return out;
}

// Makes the text printable and cuts it to about `keep` bytes (never inside a character),
// with the number of bytes left out.
inline std::string Echo(std::string_view text, size_t keep = 60) {
    if (text.size() <= keep + 16)
        return Printable(text);
    size_t cut = keep;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return Printable(text.substr(0, cut)) + "... (" + std::to_string(text.size() - cut) +
           " more bytes)";
}

} // namespace sim
