// Well-formed UTF-8 as the Unicode standard's table defines it: no overlong forms, no
// surrogates, nothing beyond U+10FFFF. The echo of input and the trace's JSON strings
// both read text by this one check.
#pragma once

#include <cstddef>
#include <string_view>

namespace sim {

// Returns the length of the well-formed UTF-8 sequence that begins at text[i] (1 for an
// ASCII byte, else 2 to 4), or 0 when none begins there. `valid`, when given, receives how
// many bytes at i fit a sequence before it breaks off: 0 for a byte that begins none,
// else the lead and the continuation bytes that fit. A decoder replaces those bytes
// with one U+FFFD and reads on after them.
inline size_t Utf8Sequence(std::string_view text, size_t i, size_t* valid = nullptr) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range the second byte must fall in
    if (lead < 0x80)
        length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // shorter forms of U+0000 to U+07FF
        else if (lead == 0xED)
            high = 0x9F; // the surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // shorter forms of U+0000 to U+FFFF
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    }
    size_t good = length == 0 ? 0 : 1;
    while (good > 0 && good < length && i + good < text.size() && byte(i + good) >= low &&
           byte(i + good) <= high) {
        low = 0x80;
        high = 0xBF;
        ++good;
    }
    if (valid != nullptr)
        *valid = good;
    return good == length ? length : 0;
}

} // namespace sim
