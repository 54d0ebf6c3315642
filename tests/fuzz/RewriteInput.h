// The input of the state rewrite's fuzz target: a byte that picks the lead-byte
// table, a byte that picks the state, for a fuzzed table 16 bytes of its bits for
// 0x80 to 0xFF, then the file. The seed writer makes inputs of the same form.
#pragma once

#include "settings/StateRewrite.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

enum LeadTable : uint8_t {
    SingleByte,  // 1252 and every other single-byte code page
    CodePage932, // Shift-JIS: 0x81-0x9F and 0xE0-0xFC
    CodePage936, // 936, 949 and 950: 0x81-0xFE
    FuzzedTable, // any of 0x80-0xFF, from the input
    LeadTableCount
};

// The states a rewrite writes: the two of the toggle, and the widest numbers.
constexpr int32_t States[] = {0, 1, -1, 7, 10, -7, INT32_MIN, INT32_MAX};
constexpr size_t StateCount = sizeof States / sizeof States[0];

struct RewriteInput {
    LeadByteTable leadBytes;
    int32_t state;
    std::string file;
};

// False where the input is too short to hold its header.
inline bool ReadInput(const uint8_t* data, size_t size, RewriteInput& input) {
    if (size < 2)
        return false;
    const unsigned table = data[0] % LeadTableCount;
    input.state = States[data[1] % StateCount];
    size_t header = 2;
    for (unsigned b = 0; b < 256; ++b) {
        const bool cp932 = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        const bool cp936 = b >= 0x81 && b <= 0xFE;
        input.leadBytes[b] = table == CodePage932 ? cp932 : table == CodePage936 ? cp936 : 0;
    }
    if (table == FuzzedTable) {
        header += 16;
        if (size < header)
            return false;
        for (unsigned b = 0x80; b < 256; ++b)
            input.leadBytes[b] = data[2 + (b - 0x80) / 8] >> (b % 8) & 1;
    }
    input.file.assign(reinterpret_cast<const char*>(data) + header, size - header);
    return true;
}

// An input for the file with a table of the first three kinds.
inline std::string MakeInput(LeadTable table, size_t stateIndex, const std::string& file) {
    return std::string{static_cast<char>(table), static_cast<char>(stateIndex)} + file;
}

} // namespace fuzz
