/*
 * Turns the bytes of a settings file into numbered characters, cuts them into lines and sorts
 * those into sections and entries, then finds the first section named main and its first entry
 * named state. Read drives this: Decode gives it the characters, and each line that isn't blank
 * goes to ReadLine, which appends to the view. Positions in sections and entries are character
 * indices, and the offsets from Decode lead from them back to bytes.
 */
#include "tests/fuzz/ReaderView.h"

#include <cstdio>

namespace fuzz {

namespace {

// 0x1A counts as a blank but NUL does not, so a line holding just a NUL still becomes an entry.
bool IsBlank(uint32_t c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A;
}

bool IsBreak(uint32_t c) {
    return c == '\r' || c == '\n';
}

Chars Trimmed(const Chars& codes, size_t from, size_t to) {
    while (from < to && IsBlank(codes[from]))
        ++from;
    while (to > from && IsBlank(codes[to - 1]))
        --to;
    return Chars(codes.begin() + static_cast<std::ptrdiff_t>(from),
                 codes.begin() + static_cast<std::ptrdiff_t>(to));
}

// One line [start, stop) that holds something: a header or an entry of `view`.
void ReadLine(View& view, size_t start, size_t stop, size_t next) {
    // The reference stays valid while sections are added, since the characters no longer change
    // after Decode.
    const Chars& c = view.text.codes;
    size_t first = start;
    while (first < stop && IsBlank(c[first]))
        ++first;
    size_t close = stop;
    // The last ']' wins, as close is overwritten at each one: "[a]b]" names the section "a]b". A
    // '[' line with no ']' leaves close at stop and is read as an entry. Reading c[first] needs a
    // line that isn't blank, which Read ensures.
    for (size_t i = first + 1; c[first] == '[' && i < stop; ++i)
        if (c[i] == ']')
            close = i;
    if (close != stop) {
        Section section;
        section.header = true;
        section.name = Trimmed(c, first + 1, close);
        section.afterHeader = next;
        view.sections.push_back(section);
        return;
    }
    Entry entry;
    // The first '=' divides the line, so "a=b=c" has the name "a" and the value "b=c". Without one
    // the whole trimmed line is the name.
    size_t equals = first;
    while (equals < stop && c[equals] != '=')
        ++equals;
    entry.name = Trimmed(c, first, equals);
    entry.hasEquals = equals < stop;
    if (entry.hasEquals)
        entry.value = Trimmed(c, equals + 1, stop);
    entry.line = Chars(c.begin() + static_cast<std::ptrdiff_t>(start),
                       c.begin() + static_cast<std::ptrdiff_t>(stop));
    entry.start = start;
    entry.stop = stop;
    // Entries above the first header go into a section whose header flag stays false, which keeps
    // Read from taking it for main.
    if (view.sections.empty())
        view.sections.emplace_back();
    view.sections.back().entries.push_back(entry);
}

} // namespace

Text Decode(const std::string& bytes, const LeadByteTable& leadBytes) {
    Text text;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.encoding = Encoding::Utf8;
        text.markSize = 3;
    } else if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        text.encoding = byte(0) == 0xFF ? Encoding::Utf16Little : Encoding::Utf16Big;
        text.markSize = 2;
    }
    for (size_t i = text.markSize; i < bytes.size();) {
        // Each offset is pushed ahead of its character, so the odd-byte case must pop it again to
        // keep both vectors equally long.
        text.offsets.push_back(i);
        if (text.encoding == Encoding::Utf16Little || text.encoding == Encoding::Utf16Big) {
            if (i + 1 == bytes.size()) {
                text.offsets.pop_back(); // an odd last byte
                break;
            }
            const bool little = text.encoding == Encoding::Utf16Little;
            text.codes.push_back(little ? byte(i) | byte(i + 1) << 8 : byte(i) << 8 | byte(i + 1));
            i += 2;
        } else if (text.encoding == Encoding::Ansi && leadBytes[byte(i)] && i + 1 < bytes.size() &&
                   byte(i + 1) != 0) {
            // A line end can vanish here: with 0x81 as a lead byte, 81 0D becomes the one
            // character 0x810D, which is no CR, and the line runs on.
            text.codes.push_back(byte(i) << 8 | byte(i + 1));
            i += 2;
        } else {
            text.codes.push_back(byte(i));
            i += 1;
        }
    }
    return text;
}

View Read(const std::string& bytes, const LeadByteTable& leadBytes) {
    View view;
    view.text = Decode(bytes, leadBytes);
    const Chars& c = view.text.codes;
    for (size_t start = 0; start < c.size();) {
        size_t stop = start;
        while (stop < c.size() && !IsBreak(c[stop]))
            ++stop;
        // The line after this one: past one line end, CR LF counting as one.
        size_t next = stop;
        if (next < c.size())
            next += c[next] == '\r' && next + 1 < c.size() && c[next + 1] == '\n' ? 2 : 1;
        if (!Trimmed(c, start, stop).empty())
            ReadLine(view, start, stop, next);
        // Steps over one character even at CR LF; the empty line between the two is dropped by the
        // check above. In "[main]\r\nstate=1" stop is 6, next is 8 and start becomes 7, then 8.
        start = stop < c.size() ? stop + 1 : stop;
    }
    for (size_t s = 0; s < view.sections.size() && view.main < 0; ++s)
        if (view.sections[s].header && Names(view.sections[s].name, "main"))
            view.main = static_cast<int>(s);
    if (view.main >= 0) {
        const std::vector<Entry>& entries = view.sections[static_cast<size_t>(view.main)].entries;
        for (size_t e = 0; e < entries.size() && view.state < 0; ++e)
            if (Names(entries[e].name, "state"))
                view.state = static_cast<int>(e);
    }
    return view;
}

// Folds just `name`, so `lowercase` must hold no capitals. "STATE", NUL, "x" matches "state";
// "stat" does not, because the final check finds the 'e' left over.
bool Names(const Chars& name, const char* lowercase) {
    size_t i = 0;
    for (; i < name.size() && name[i] != 0; ++i, ++lowercase) {
        const uint32_t c = name[i] >= 'A' && name[i] <= 'Z' ? name[i] + 32 : name[i];
        if (*lowercase == '\0' || c != static_cast<uint8_t>(*lowercase))
            return false;
    }
    return *lowercase == '\0';
}

std::string FirstLineEnd(const Text& text) {
    const Chars& c = text.codes;
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i] == '\n')
            return "\n";
        if (c[i] == '\r')
            return i + 1 < c.size() && c[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\r\n";
}

Chars ToChars(const std::string& ascii) {
    return Chars(ascii.begin(), ascii.end());
}

std::string Shown(const Chars& chars) {
    std::string out;
    for (const uint32_t c : chars) {
        char code[16];
        // The backslash is escaped too, as \x5C, so that an escape in the output can't be mistaken
        // for text from the file.
        if (c >= 0x20 && c < 0x7F && c != '\\')
            out += static_cast<char>(c);
        else {
            std::snprintf(code, sizeof code, c > 0xFF ? "\\u%04X" : "\\x%02X",
                          static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

std::string ShownBytes(const std::string& bytes) {
    // Going through uint8_t keeps a byte such as 0x81 at 0x81; a signed char would widen to
    // 0xFFFFFF81.
    return Shown(Chars(reinterpret_cast<const uint8_t*>(bytes.data()),
                       reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size()));
}

} // namespace fuzz
