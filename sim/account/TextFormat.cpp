#include "sim/account/TextFormat.h"

#include "sim/input/Echo.h"

#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// Whether a line may break at the space at `i`: past the line's own indent, and not
// after a number, which keeps to the word it counts ("14.117 s", "76 outside").
bool Breaks(std::string_view text, size_t i, size_t start) {
    return text[i] == ' ' && i > start && !(text[i - 1] >= '0' && text[i - 1] <= '9');
}

} // namespace

std::string ShortNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", double(v));
    return text;
}

std::string Fixed(double v, int decimals) {
    if (!std::isfinite(v))
        return "0";
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string Seconds(double ms) {
    return Fixed(ms / 1000.0, 3) + " s";
}

std::string CutText(std::string_view text, size_t keep) {
    return Echo(text, keep);
}

std::string PrintableText(std::string_view text) {
    return Printable(text);
}

size_t Columns(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string Shortened(std::string_view text, size_t columns) {
    if (Columns(text) <= columns || columns == 0)
        return std::string(text);
    size_t end = 0, kept = 0;
    while (end < text.size() && kept < columns - 1) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        ++kept;
    }
    return std::string(text.substr(0, end)) + "\xE2\x80\xA6";
}

std::string Wrapped(std::string_view line, size_t indent, size_t width) {
    std::string out;
    // Each line goes out without the spaces at its end.
    auto put = [&out](std::string_view lead, std::string_view text) {
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        out.append(lead).append(text) += '\n';
    };
    const std::string margin(indent, ' ');
    std::string_view rest = line;
    bool first = true;
    while (true) {
        const std::string_view lead = first ? std::string_view() : std::string_view(margin);
        if (lead.size() + Columns(rest) <= width) {
            put(lead, rest);
            return out;
        }
        // The last space that leaves the line within the width; past a leading run of
        // spaces, so that the line's own indent is kept.
        size_t start = 0;
        while (start < rest.size() && rest[start] == ' ')
            ++start;
        size_t cut = std::string_view::npos, columns = lead.size();
        for (size_t i = 0; i < rest.size() && columns <= width; ++i) {
            if (Breaks(rest, i, start))
                cut = i;
            columns += (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80;
        }
        if (cut == std::string_view::npos) {
            cut = start;
            while (cut < rest.size() && !Breaks(rest, cut, start))
                ++cut;
            if (cut == rest.size()) {
                put(lead, rest);
                return out;
            }
        }
        put(lead, rest.substr(0, cut));
        rest.remove_prefix(cut);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        if (rest.empty())
            return out;
        first = false;
    }
}

std::string WithWhole(std::string_view line, std::string_view whole, size_t indent) {
    const std::string joined = std::string(line) + " " + std::string(whole);
    if (Columns(joined) <= AccountColumns)
        return joined + "\n";
    return Wrapped(line, indent) + std::string(indent, ' ') + std::string(whole) + "\n";
}

} // namespace sim
