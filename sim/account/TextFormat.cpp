/*
 * Turns numbers and scenario text into the strings that the account and the report print. The
 * number helpers format into a local buffer and return a copy, while the text helpers lean on the
 * echo and wrap functions of sim/input.
 */
#include "sim/account/TextFormat.h"

#include "sim/input/Echo.h"

#include <cmath>
#include <cstdio>

namespace sim {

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

// Counts characters, not bytes: the inner loop takes the UTF-8 continuation bytes along, so none
// is split. "Warden" in 5 columns becomes "Ward…". Zero columns returns the text whole, since
// columns - 1 would wrap around.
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

std::string WithWhole(std::string_view line, std::string_view whole, size_t indent) {
    const std::string joined = std::string(line) + " " + std::string(whole);
    if (Columns(joined) <= AccountColumns)
        return joined + "\n";
    return Wrapped(line, indent) + std::string(indent, ' ') + std::string(whole) + "\n";
}

} // namespace sim
