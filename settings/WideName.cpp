/*
 * Widens a name byte by byte up to its terminator: 15 characters fit, 16 do not.
 */
#include "settings/WideName.h"

uint32_t WidenName(const char* name, wchar_t (&wide)[WideNameSize]) {
    for (uint32_t i = 0; i < WideNameSize; ++i) {
        wide[i] = static_cast<unsigned char>(name[i]);
        if (name[i] == '\0')
            return i + 1;
    }
    wide[0] = L'\0';
    return 0;
}
