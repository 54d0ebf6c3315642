// Prints the length of its command line as the system keeps it, in UTF-16 units: the
// launcher's test learns from it what Wine builds of a list of arguments.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int main() {
    std::printf("%u\n", static_cast<unsigned>(std::wcslen(GetCommandLineW())));
    return 0;
}
