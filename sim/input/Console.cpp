/*
 * Writes text for a person to a stream in the form the other end needs: UTF-16 through
 * WriteConsoleW for a console, the UTF-8 bytes through the C runtime otherwise. Tell escapes a
 * message, gathers the spans that must not break, has it wrapped and passes the result to Print.
 * Those spans include the paths KeepWhole has stored in the list behind Wholes, so a path must be
 * named before the message that shows it.
 */
#include "sim/input/Console.h"

#include "sim/input/Echo.h"
#include "sim/input/Wrap.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sim {

namespace {

HANDLE HandleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// WriteConsoleW takes a bounded buffer; a block ends before a surrogate pair's second
// half, never inside the pair.
constexpr size_t BlockUnits = 8192;

} // namespace

bool IsConsole(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

// The paths the messages keep whole, as they print them.
std::vector<std::string>& Wholes() {
    static std::vector<std::string> wholes;
    return wholes;
}

void KeepWhole(const std::string& path) {
    if (!path.empty())
        Wholes().push_back(Printable(path));
}

void Tell(std::string_view text) {
    const std::string shown = Printable(text);
    // These views borrow from the stored paths and from shown, so both must stay unchanged until
    // Wrapped returns.
    std::vector<std::string_view> wholes(Wholes().begin(), Wholes().end());
    // A system error's code stays with its word: "(error 183)".
    const std::string_view line = shown;
    for (size_t at = line.find("(error "); at != line.npos; at = line.find("(error ", at + 1)) {
        size_t end = at + 7;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            ++end;
        // At least one digit and the closing bracket are required: "(error 5)" is kept whole,
        // "(error )" is not.
        if (end > at + 7 && end < line.size() && line[end] == ')')
            wholes.push_back(line.substr(at, end + 1 - at));
    }
    Print(stderr, Wrapped(shown, 2, TerminalColumns, wholes, true));
}

size_t ConsoleColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(HandleOf(stream), &info) ||
        info.srWindow.Right < info.srWindow.Left)
        return 0;
    // Both edges are inclusive: 0 to 79 makes 80 columns.
    return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

void Print(std::FILE* stream, std::string_view utf8) {
    std::fflush(stream);
    if (!IsConsole(stream)) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
        std::fflush(stream);
        return;
    }
    // One unit per byte is always enough: a four-byte character takes two units.
    std::wstring wide(utf8.size(), L'\0');
    const int units =
        utf8.empty() ? 0
                     : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           &wide[0], static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(units));
    for (size_t at = 0; at < wide.size();) {
        size_t n = std::min(BlockUnits, wide.size() - at);
        if (at + n < wide.size() && IS_HIGH_SURROGATE(wide[at + n - 1]))
            --n;
        DWORD written = 0;
        if (!WriteConsoleW(HandleOf(stream), wide.data() + at, static_cast<DWORD>(n), &written,
                           nullptr) ||
            written == 0)
            return;
        // Advancing by what was written, not by n, resumes after a short write.
        at += written;
    }
}

} // namespace sim
