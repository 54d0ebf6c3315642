// Measures what the Win32 platform it runs on does where Wine 8, Wine 10 and Windows are
// known or thought to differ, and prints one line "row: what it does" for each row of
// the platform table in docs/plugin-binary.md (check-platform-table.py holds the table
// to these lines).
//   platform-probe.exe FOLDER   every row, in FOLDER, an empty folder that holds
//                               link.ini, a symbolic link to target.ini, made by the caller
//   platform-probe.exe --args A B    prints its narrow arguments (the command-line row)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// A narrow argument, which comes in the ANSI code page.
std::wstring Wide(const char* text) {
    std::wstring wide(std::strlen(text) + 1, L'\0');
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], static_cast<int>(wide.size())) - 1));
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    std::string text(wide.size() * 3 + 1, '\0');
    text.resize(
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &text[0],
                                                static_cast<int>(text.size()), nullptr, nullptr) -
                            1));
    return text;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// The state that the profile reader reads from a file of these bytes, -1 for none.
int ReadState(const std::wstring& path, const std::string& bytes) {
    WriteBytes(path, bytes);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str()); // no cached copy
    const int state = static_cast<int>(GetPrivateProfileIntW(L"main", L"state", -1, path.c_str()));
    DeleteFileW(path.c_str());
    return state;
}

std::string Utf16BigEndian(const std::string& ascii) {
    std::string bytes = "\xFE\xFF";
    for (char c : ascii)
        bytes += std::string(1, '\0') + c;
    return bytes;
}

// The longest path of a settings file that the profile reader reads, in characters.
std::string PathLimit(const std::wstring& folder) {
    int longest = 0;
    for (int length = 240; length <= 300; ++length) {
        const size_t name = static_cast<size_t>(length) - folder.size() - 1 - 4;
        const std::wstring path = folder + L"\\" + std::wstring(name, L'p') + L".ini";
        // Made through the long-path form, which takes any length.
        WriteBytes(L"\\\\?\\" + path, "[main]\r\nstate=5\r\n");
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
        if (GetPrivateProfileIntW(L"main", L"state", -1, path.c_str()) == 5)
            longest = length;
        DeleteFileW((L"\\\\?\\" + path).c_str());
    }
    return "up to " + std::to_string(longest) + " characters";
}

// What a program with a narrow main gets for letters outside the ANSI code page.
std::string NarrowCommandLine() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring given[] = {L"\xFF44\xFF45\xFF46\xFF15", L"\x76D7\x8CCA"}; // ｄｅｆ５ 盗賊
    std::wstring line = L"\"" + std::wstring(self) + L"\" --args " + given[0] + L" " + given[1];
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child = {};
    if (!CreateProcessW(self, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child))
        return "cannot start: error " + std::to_string(GetLastError());
    CloseHandle(writeEnd);
    std::string got;
    char buffer[256];
    DWORD n;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
        got.append(buffer, n);
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    CloseHandle(readEnd);
    const size_t space = got.find(' ');
    return Utf8(given[0]) + " as " + got.substr(0, space) + ", " + Utf8(given[1]) + " as " +
           got.substr(space + 1);
}

std::string ReplaceReadOnly(const std::wstring& folder) {
    const std::wstring target = folder + L"\\read-only.ini", temporary = folder + L"\\new.tmp";
    WriteBytes(target, "old");
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
    WriteBytes(temporary, "new");
    const BOOL moved = MoveFileExW(temporary.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    const DWORD error = GetLastError();
    const bool readOnly = (GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(target.c_str());
    DeleteFileW(temporary.c_str());
    if (!moved)
        return "refused, error " + std::to_string(error);
    return readOnly ? "replaced, the new file read-only" : "replaced";
}

// link.ini is a symbolic link to target.ini, made by the caller: how Win32 sees it, and
// DeleteFileW on it.
std::string Links(const std::wstring& folder) {
    const std::wstring link = folder + L"\\link.ini";
    const DWORD attributes = GetFileAttributesW(link.c_str());
    const std::string seen = attributes == INVALID_FILE_ATTRIBUTES         ? "not found"
                             : (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? "a link"
                                                                           : "its target";
    // What it removed the caller sees: a link left without its target is not found here.
    DeleteFileW(link.c_str());
    return "seen as " + seen;
}

// How a box of this thread reaches its CBT hook: how often it is activated, and whether
// its text can be read at the first activation (the simulator's host records it then).
const wchar_t OwnBoxText[] = L"this process's box";
int OwnActivations = 0;
bool TextReadAtFirst = false;

LRESULT CALLBACK CountActivations(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && window != nullptr &&
        GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        if (++OwnActivations == 1) {
            wchar_t text[64] = {};
            GetDlgItemTextW(window, 0xFFFF, text, 64);
            TextReadAtFirst = std::wstring(text) == OwnBoxText;
        }
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::string MessageBoxHook() {
    HHOOK hook = SetWindowsHookExW(WH_CBT, CountActivations, nullptr, GetCurrentThreadId());
    const int pressed = MessageBoxW(nullptr, OwnBoxText, L"platform-probe", MB_OK | MB_ICONERROR);
    UnhookWindowsHookEx(hook);
    if (pressed != IDOK)
        return "MessageBoxW returned " + std::to_string(pressed);
    return (OwnActivations == 1 ? std::string("activated once")
                                : "activated " + std::to_string(OwnActivations) + " times") +
           (TextReadAtFirst ? ", its text read then" : ", its text not read then");
}

// The temporary folder, with the user's name as USER.
std::string TemporaryFolder() {
    wchar_t path[MAX_PATH + 1] = {}, user[256] = {};
    GetTempPathW(MAX_PATH + 1, path);
    GetEnvironmentVariableW(L"USERNAME", user, 256);
    std::wstring folder = path;
    const size_t at = user[0] != L'\0' ? folder.find(user) : std::wstring::npos;
    if (at != std::wstring::npos)
        folder.replace(at, std::wcslen(user), L"USER");
    return Utf8(folder);
}

std::string PlatformName() {
    using WineVersionFn = const char*(__cdecl*)();
    const auto version = reinterpret_cast<WineVersionFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    return version ? std::string("Wine ") + version() : "Windows";
}

} // namespace

int main(int argc, char** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (argc == 4 && std::strcmp(argv[1], "--args") == 0) {
        std::printf("%s %s", argv[2], argv[3]);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: platform-probe.exe FOLDER\n");
        return 2;
    }
    const std::wstring folder = Wide(argv[1]);
    std::printf("platform: %s\n", PlatformName().c_str());
    std::printf("temporary folder: %s\n", TemporaryFolder().c_str());
    std::printf("profile reader's path limit: %s\n", PathLimit(folder).c_str());
    std::printf("narrow command line: %s\n", NarrowCommandLine().c_str());
    std::printf("UTF-8 mark before [main]: %s\n",
                ReadState(folder + L"\\mark.ini", "\xEF\xBB\xBF[main]\r\nstate=5\r\n") == 5
                    ? "skipped"
                    : "part of the first line");
    std::printf("UTF-16 big-endian: %s\n",
                ReadState(folder + L"\\be.ini", Utf16BigEndian("[main]\r\nstate=5\r\n")) == 5
                    ? "read"
                    : "not read");
    std::printf("MoveFileExW over a read-only file: %s\n", ReplaceReadOnly(folder).c_str());
    std::printf("a symbolic link: %s\n", Links(folder).c_str());
    std::printf("a message box, to its thread's CBT hook: %s\n", MessageBoxHook().c_str());
    return 0;
}
