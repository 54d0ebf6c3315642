#include "tests/settings/PlayerFiles.h"

#include <windows.h>

namespace {

struct Note {
    const char* language;
    unsigned ansiCodePage; // where the note is ANSI text
    const wchar_t* text;
};

// Notes that end in characters whose UTF-8 or ANSI bytes trip a byte-wise reading:
// 定 (UTF-8 ends in a 932 lead byte), ー (Shift-JIS 81 5B), 态 (UTF-8 ends in 81).
const Note Notes[] = {
    {"Japanese", 932, L"\x30DB\x30C3\x30C8\x30AD\x30FC\x306E\x8A2D\x5B9A"}, // ホットキーの設定
    {"Chinese", 936, L"\x5207\x6362\x72B6\x6001"},                          // 切换状态
    {"Korean", 949, L"\xC0C1\xD0DC \xC124\xC815"},                          // 상태 설정
    {"French", 1252, L"r\x00E9glages de l'\x00E9tat r\x00E9gl\x00E9"}, // réglages de l'état réglé
};

// The settings lines with the note at one place; "\n" for each line end.
struct Layout {
    const char* place;
    const wchar_t* before; // text before the note
    const wchar_t* after;  // text after the note
};

const Layout Layouts[] = {
    {"note above the state line", L"[main]\n; ", L"\nstate=1\nkey=75\n"},
    {"note after the header", L"[main] ; ", L"\nstate=1\nkey=75\n"},
    {"note after the state's value", L"[main]\nkey=75\nstate=1 ; ", L"\n"},
    {"note first in the file", L"; ", L"\n[main]\nstate=1\nkey=75\n"},
    {"note last in the file", L"[main]\nstate=1\nkey=75\n; ", L"\n"},
};

std::wstring WithLineEnds(const std::wstring& text, const wchar_t* lineEnd) {
    std::wstring out;
    for (const wchar_t c : text) {
        if (c == L'\n')
            out += lineEnd;
        else
            out += c;
    }
    return out;
}

std::string Narrow(const std::wstring& text, unsigned codePage) {
    const int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], size,
                        nullptr, nullptr);
    return out;
}

std::string Utf16(const std::wstring& text, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const wchar_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        out += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

} // namespace

std::vector<PlayerFile> PlayerFiles() {
    std::vector<PlayerFile> files;
    for (const Note& note : Notes) {
        for (const Layout& layout : Layouts) {
            const std::wstring text = std::wstring(layout.before) + note.text + layout.after;
            const std::wstring crlf = WithLineEnds(text, L"\r\n");
            const std::string name = std::string(note.language) + ", " + layout.place + ", ";
            files.push_back({name + "ANSI " + std::to_string(note.ansiCodePage),
                             Narrow(crlf, note.ansiCodePage)});
            files.push_back({name + "UTF-8", Narrow(crlf, CP_UTF8)});
            files.push_back({name + "UTF-8 with LF", Narrow(text, CP_UTF8)});
            files.push_back({name + "UTF-8 with a mark", "\xEF\xBB\xBF" + Narrow(crlf, CP_UTF8)});
            files.push_back({name + "UTF-16 LE", Utf16(crlf, true)});
            files.push_back({name + "UTF-16 BE", Utf16(crlf, false)});
        }
    }
    return files;
}
