// What a refusal of a scenario must look like to a person at a terminal, for the
// tests that feed the reader hostile input.
#pragma once

#include "tests/sim/LineControls.h"

#include <string>

namespace sim {

// "" for one printable line as the reader words a refusal; else what is wrong with
// it. Printable: well-formed UTF-8 with no control character, C0, DEL or C1 (a C1
// such as CSI starts a terminal escape as ESC does), and no bidirectional control,
// which reorders the line around it; an echoed value is shortened, so a refusal
// stays short.
inline std::string BadRefusal(const std::string& what) {
    if (what.find_first_of("\r\n") != std::string::npos)
        return "a refusal of more than one line";
    for (size_t i = 0; i < what.size();) {
        const unsigned char lead = static_cast<unsigned char>(what[i]);
        if (lead < 0x20 || lead == 0x7F)
            return "a control character in a refusal";
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4 || i + length > what.size()))
            return "a refusal that is not UTF-8";
        unsigned long code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(what[i + k]);
            if ((next & 0xC0) != 0x80)
                return "a refusal that is not UTF-8";
            code = code << 6 | (next & 0x3F);
        }
        const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return "a refusal that is not UTF-8";
        if (code >= 0x80 && code < 0xA0)
            return "a C1 control character in a refusal";
        i += length;
    }
    if (std::string control; ChangesHowALineShows(what, &control))
        return "a control in a refusal: " + control;
    return what.size() > 1000 ? "a refusal of " + std::to_string(what.size()) + " bytes" : "";
}

} // namespace sim
