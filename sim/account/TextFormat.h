// Numbers as the account and the report show them.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// 1234567 -> "1,234,567".
std::string Thousands(uint64_t n);
// A skill or a fraction in at most six significant digits: 50.6, 160, 0.22.
std::string ShortNumber(float v);

} // namespace sim
