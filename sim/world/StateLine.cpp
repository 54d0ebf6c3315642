/*
 * Sets one key in a settings text held in memory and returns the new text. The text is cut into
 * lines that keep their own ends, scanned once for the section and its key, then glued together
 * again. Untouched pieces therefore come back with the same bytes.
 */
#include "sim/world/StateLine.h"

#include "sim/events/Values.h"

#include <vector>

namespace sim {

namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Splits the text into its lines, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without a line end still counts, and an empty text gives no lines, so no
        // piece is ever empty.
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& l : lines)
        joined += l;
    return joined;
}

// Returns the line end the text uses first, or CR LF for a text without one.
std::string LineEnd(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        if (!l.empty() && l.back() == '\n')
            return l.size() >= 2 && l[l.size() - 2] == '\r' ? "\r\n" : "\n";
    return "\r\n";
}

} // namespace

std::string WithStateLine(const std::string& old, int32_t state) {
    const std::string newLine = "state=" + std::to_string(state);
    std::vector<std::string> lines = Lines(old);
    const std::string eol = LineEnd(lines);
    bool inMain = false;
    int mainHeader = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string body = lines[i];
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
            body.pop_back();
        const std::string t = Trim(body);
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string::npos) {
            inMain = ToLower(Trim(t.substr(1, t.find(']') - 1))) == "main";
            if (inMain && mainHeader < 0)
                mainHeader = static_cast<int>(i);
            continue;
        }
        const size_t eq = t.find('=');
        if (inMain && eq != std::string::npos && ToLower(Trim(t.substr(0, eq))) == "state") {
            // What follows body is the old line end: for "state=0\r\n" body is 7 long and "\r\n"
            // is kept. Any indent, and text after the value, goes.
            lines[i] = newLine + lines[i].substr(body.size());
            return Join(lines);
        }
    }
    if (mainHeader < 0) {
        std::string text = old;
        if (!text.empty() && text.back() != '\n')
            text += eol;
        return text + "[main]" + eol + newLine + eol;
    }
    // Without this, a header that ends the text would run on as "[main]state=1".
    if (lines[static_cast<size_t>(mainHeader)].back() != '\n')
        lines[static_cast<size_t>(mainHeader)] += eol;
    // Directly below the first such header, so that the line is in the section even when others
    // follow.
    lines.insert(lines.begin() + mainHeader + 1, newLine + eol);
    return Join(lines);
}

} // namespace sim
