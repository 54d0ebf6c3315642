#include "sim/input/Console.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <string>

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

size_t ConsoleColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(HandleOf(stream), &info) ||
        info.srWindow.Right < info.srWindow.Left)
        return 0;
    return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

void Print(std::FILE* stream, std::string_view utf8) {
    std::fflush(stream);
    if (!IsConsole(stream)) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
        std::fflush(stream);
        return;
    }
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
        at += written;
    }
}

} // namespace sim
