"""The platform's calls and flags as the slips see them: which names are Win32
calls (those MinGW's headers declare), which are C's file calls, and the near
neighbours a developer may write for one another, where both compile."""
import functools
import glob
import os
import re

# Where the cross compiler's Windows headers lie (Debian's mingw-w64-common).
HEADER_FOLDERS = ("/usr/share/mingw-w64/include", "/usr/i686-w64-mingw32/include")
# A function's declaration; an interface's methods (virtual) are not calls of the API.
DECLARED = re.compile(rb"^(?![ \t]*virtual\b)[^;\n]*\bWINAPI\s+([A-Za-z_][A-Za-z_0-9]*)\s*\(",
                      re.MULTILINE)
INCLUDES_WINDOWS = re.compile(r"^\s*#\s*include\s*<windows\.h>", re.MULTILINE)

# C's file calls, whose results are checked as Win32 calls' are.
FILE_CALLS = {"fopen", "_wfopen", "fclose", "fread", "fwrite", "fflush", "fgets", "fputs",
              "fseek", "ftell", "remove", "rename"}
# Calls that compare, whose result is no success or failure.
COMPARING = re.compile(r"cmp|Compare", re.IGNORECASE)
# Values that a failed call returns, which a check compares with.
FAILURE_VALUES = {"0", "nullptr", "NULL", "FALSE", "false", "INVALID_HANDLE_VALUE",
                  "INVALID_FILE_ATTRIBUTES", "INVALID_SET_FILE_POINTER", "EOF"}
# Methods of a stream that tell of a failure.
FAILURE_METHODS = {"bad", "fail"}
STREAM_TYPES = {"ifstream", "ofstream", "fstream", "wifstream", "wofstream"}


@functools.lru_cache(maxsize=None)
def win32_names():
    """The functions the Windows headers declare (WINAPI): some thirty thousand."""
    names = set()
    for folder in HEADER_FOLDERS:
        for header in glob.glob(os.path.join(folder, "*.h")):
            with open(header, "rb") as f:
                names.update(m.decode() for m in DECLARED.findall(f.read()))
        if names:
            break
    if not names:
        raise RuntimeError("no Windows headers in " + " or ".join(HEADER_FOLDERS))
    return frozenset(names)


def platform_calls(text, defined=()):
    """A test of a name: whether it is a call of the platform in this file's code,
    a Win32 call (in a file that includes windows.h) or one of C's file calls, and
    none of the functions `defined` here."""
    win32 = win32_names() if INCLUDES_WINDOWS.search(text) else frozenset()

    def test(name):
        bare = name[5:] if name.startswith("std::") else name
        if COMPARING.search(bare) or bare in defined:
            return False
        return bare in FILE_CALLS or (bare in win32 and "::" not in bare)
    return test


# Calls written for one another: the same arguments, or the argument list rewritten
# ({0} is the first argument as written; one left out is still evaluated where it is
# a variable, which -Werror would otherwise find unused).
CALL_NEIGHBOURS = {
    # The ways to get a library.
    "LoadLibraryA": ["GetModuleHandleA({0})", "LoadLibraryExA({0}, nullptr, LOAD_LIBRARY_AS_DATAFILE)"],
    "LoadLibraryW": ["GetModuleHandleW({0})", "LoadLibraryExW({0}, nullptr, LOAD_LIBRARY_AS_DATAFILE)"],
    "GetModuleHandleA": ["LoadLibraryA({0})"],
    "GetModuleHandleW": ["LoadLibraryW({0})"],
    "LoadLibraryExA": ["LoadLibraryA({0})"],
    "LoadLibraryExW": ["LoadLibraryW({0})"],
    # The ways to end a process.
    "ExitProcess": ["TerminateProcess(GetCurrentProcess(), {0})", "ExitThread({0})"],
    "ExitThread": ["ExitProcess({0})"],
    "TerminateProcess": ["ExitProcess({1})"],
    # The ways to replace a file.
    "MoveFileExW": ["(static_cast<void>({2}), MoveFileW({0}, {1}))",
                    "ReplaceFileW({1}, {0}, nullptr, 0, nullptr, nullptr)"],
    "MoveFileExA": ["(static_cast<void>({2}), MoveFileA({0}, {1}))"],
    "ReplaceFileW": ["MoveFileExW({1}, {0}, MOVEFILE_REPLACE_EXISTING)"],
    "MoveFileW": ["MoveFileExW({0}, {1}, MOVEFILE_REPLACE_EXISTING)"],
    # Calls of one shape that answer another question.
    "GetKeyState": ["GetAsyncKeyState({0})"],
    "GetAsyncKeyState": ["GetKeyState({0})"],
    "QueryPerformanceCounter": ["QueryPerformanceFrequency({0})"],
    "QueryPerformanceFrequency": ["QueryPerformanceCounter({0})"],
    "GetCurrentThreadId": ["GetCurrentProcessId()"],
    "GetCurrentProcessId": ["GetCurrentThreadId()"],
    "lstrcmpiA": ["lstrcmpA({0}, {1})"],
    "lstrcmpiW": ["lstrcmpW({0}, {1})"],
}

# Flags and values of one family: each may be written for any other of its family.
FLAG_FAMILIES = [
    ["CREATE_NEW", "CREATE_ALWAYS", "OPEN_EXISTING", "OPEN_ALWAYS", "TRUNCATE_EXISTING"],
    ["FILE_SHARE_READ", "FILE_SHARE_WRITE", "FILE_SHARE_DELETE"],
    ["GENERIC_READ", "GENERIC_WRITE"],
    ["MOVEFILE_REPLACE_EXISTING", "MOVEFILE_COPY_ALLOWED", "MOVEFILE_WRITE_THROUGH"],
    ["FILE_ATTRIBUTE_NORMAL", "FILE_ATTRIBUTE_ARCHIVE"],
    ["FILE_ATTRIBUTE_HIDDEN", "FILE_ATTRIBUTE_SYSTEM"],
    ["LOAD_LIBRARY_AS_DATAFILE", "LOAD_LIBRARY_AS_IMAGE_RESOURCE", "DONT_RESOLVE_DLL_REFERENCES"],
    ["CP_ACP", "CP_OEMCP", "CP_UTF8"],
    ["MB_ICONERROR", "MB_ICONWARNING", "MB_ICONINFORMATION"],
    ["DLL_PROCESS_ATTACH", "DLL_PROCESS_DETACH", "DLL_THREAD_ATTACH", "DLL_THREAD_DETACH"],
    ["ERROR_FILE_NOT_FOUND", "ERROR_PATH_NOT_FOUND"],
    ["FILE_TYPE_DISK", "FILE_TYPE_CHAR", "FILE_TYPE_PIPE"],
    ["CTRL_C_EVENT", "CTRL_BREAK_EVENT", "CTRL_CLOSE_EVENT"],
    ["STD_OUTPUT_HANDLE", "STD_ERROR_HANDLE"],
    ["TRUE", "FALSE"],
]
# A value written for another, one way: a failed CreateFile is no null handle.
VALUE_SLIPS = {"INVALID_HANDLE_VALUE": ["nullptr"],
               "FILE_ATTRIBUTE_READONLY": ["FILE_ATTRIBUTE_HIDDEN"]}


def flag_neighbours(name):
    """The flags or values that may be written for `name`."""
    for family in FLAG_FAMILIES:
        if name in family:
            return [other for other in family if other != name]
    return VALUE_SLIPS.get(name, [])
