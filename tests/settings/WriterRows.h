// The state writer's table: files before a toggle and their bytes after it, shared
// by the test against Wine's profile reader and the one against a reader that acts
// as Windows' does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WriterRow {
    std::string name;
    bool exists; // false: no file before the write
    std::string before;
    int32_t state;
    std::string after;
    // Where Windows' reader is known to read the file otherwise than Wine's: what
    // the toggle does there. Such rows pass under Wine and are marked, not hidden.
    const char* onWindows = nullptr;
};

std::vector<WriterRow> WriterRows();

// An ASCII text as UTF-16 after its byte-order mark.
std::string Utf16(const std::string& ascii, bool littleEndian);
