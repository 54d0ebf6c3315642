// What a test counts as changing how a line shows on a terminal, byte by byte and
// apart from the simulator's own check: the C0 controls, DEL, the C1 controls and the
// bidirectional controls, which reorder the text around them.
#pragma once

#include <string>

// U+061C, U+200E, U+200F, U+202A to U+202E and U+2066 to U+2069 in UTF-8.
inline const char* const BidiControls[] = {
    "\xD8\x9C",     "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC",
    "\xE2\x80\xAD", "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"};

// Whether the text holds such a control; `bytes` names the first one found.
inline bool ChangesHowALineShows(const std::string& text, std::string* found = nullptr) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        size_t length = c < 0x20 || c == 0x7F                      ? 1
                        : c == 0xC2 && next >= 0x80 && next < 0xA0 ? 2
                                                                   : 0;
        for (const std::string bidi : BidiControls)
            if (length == 0 && text.compare(i, bidi.size(), bidi) == 0)
                length = bidi.size();
        if (length > 0) {
            if (found != nullptr)
                *found = text.substr(i, length);
            return true;
        }
    }
    return false;
}
