// Input echoed back to a person: in a refusal's one line, in the printed account. Control
// characters and bytes that are not UTF-8 are escaped (\n, \t, \x00, \x1B, \u009B), so
// that a message stays one line and no escape sequence reaches the terminal; a long
// value is shortened.
#pragma once

#include "sim/input/Utf8.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace sim {

namespace echo {

// Returns the length of the UTF-8 sequence at `i` when it is printable, else 0.
inline size_t PrintableSequence(std::string_view text, size_t i) {
    const size_t length = Utf8Sequence(text, i);
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (length == 1)
        return lead >= 0x20 && lead < 0x7F ? 1 : 0;
    // C2 80 to C2 9F are the C1 controls, CSI among them.
    const bool c1 = lead == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    return c1 ? 0 : length;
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
