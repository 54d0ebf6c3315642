// Numbers as the account and the report show them.
#pragma once

#include "sim/input/Thousands.h"

#include <cstdint>
#include <string>

namespace sim {

// Shows a skill or a fraction in at most six significant digits: 50.6, 160, 0.22.
std::string ShortNumber(float v);
// Shows the number with a fixed number of decimals (one unless asked); a number that is
// not finite shows as 0, which keeps a drawing's coordinates valid.
std::string Fixed(double v, int decimals = 1);
// Shows milliseconds as seconds: "24.017 s".
std::string Seconds(double ms);

} // namespace sim
