// Input echoed back to a person: in a refusal's one line, in the printed account. Control
// characters and bytes that are not UTF-8 are escaped (\n, \t, \x00, \x1B, \u009B), so
// that a message stays one line and no escape sequence reaches the terminal; a long
// value is shortened.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace sim {

namespace echo {

// The length of the UTF-8 sequence at `i` that is printable, or 0.
inline size_t PrintableSequence(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead >= 0x20 && lead < 0x7F)
        return 1;
    const size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    unsigned long code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool control = code >= 0x80 && code < 0xA0; // C1: CSI and friends
    const bool surrogate = code >= 0xD800 && code < 0xE000;
    return overlong || control || surrogate || code > 0x10FFFF ? 0 : length;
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
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        const char* named = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
        char code[8];
        if (named == nullptr) {
            const bool c1 = c == 0xC2 && i < text.size() &&
                            static_cast<unsigned char>(text[i]) >= 0x80 &&
                            static_cast<unsigned char>(text[i]) < 0xA0;
            if (c1)
                std::snprintf(code, sizeof code, "\\u00%02X",
                              static_cast<unsigned char>(text[i++]));
            else
                std::snprintf(code, sizeof code, "\\x%02X", c);
            named = code;
        }
        out += named;
    }
    return out;
}

// Printable, and cut to about `keep` bytes of the text (never inside a character) with
// the number of bytes left out.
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
