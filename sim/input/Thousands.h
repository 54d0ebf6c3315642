// Whole numbers as people read them, in the account, the report and the refusals.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// Writes 1234567 as "1,234,567".
inline std::string Thousands(uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace sim
